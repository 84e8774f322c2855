#pragma once
// How an operator's text becomes a column value: trimmed of blanks and control characters at both
// ends, then cut to the column's size in UTF-8 bytes.

#include <QString>

inline constexpr int kMarkaLimit = 1200;  // 2D text
inline constexpr int kShkodLimit = 112;   // linear code
inline constexpr int kDescrLimit = 400;   // comment

// Removes every leading and trailing character whose code is 32 or less.
QString TrimControls(const QString& text);

// The longest prefix of text whose UTF-8 form has at most limit bytes. A character is never
// split: one that would straddle the limit is left out whole.
QString CutUtf8(const QString& text, int limit);

// TrimControls, then CutUtf8; never a null string, so that an empty text is stored as empty
// rather than as NULL.
QString RecordText(const QString& text, int limit);

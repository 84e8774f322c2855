#pragma once
// How an operator's text becomes a column value: trimmed at both ends, then cut to the column's
// size in UTF-8 bytes. The comment loses blanks and control characters there; a scanned code loses
// blanks only, since a control character at its ends (the GS that opens a GS1 message, the RS and
// EOT that close an ISO/IEC 15434 one) is data the scanner sent.

#include <QString>

inline constexpr int kMarkaLimit = 1200;  // 2D text
inline constexpr int kShkodLimit = 112;   // linear code
inline constexpr int kDescrLimit = 400;   // comment

// Removes every leading and trailing character whose code is 32 or less.
QString TrimControls(const QString& text);

// The longest prefix of text whose UTF-8 form has at most limit bytes. A character is never
// split: one that would straddle the limit is left out whole.
QString CutUtf8(const QString& text, int limit);

// Removes every leading and trailing blank (code 32).
QString TrimBlanks(const QString& text);

// TrimControls, then CutUtf8; never a null string, so that an empty text is stored as empty
// rather than as NULL.
QString RecordText(const QString& text, int limit);
// The same for a scanned code (linear code, 2D text): TrimBlanks, then CutUtf8.
QString CodeText(const QString& text, int limit);

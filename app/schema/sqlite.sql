-- The local collection: the file barlog.db in the program's folder.
-- fid is a 64-bit integer counted by the program; fdatetime is a Julian day number (REAL), which
-- datetime() turns into "YYYY-MM-DD hh:mm:ss" text for the date-range selection.
CREATE TABLE IF NOT EXISTS tmarka_a (
    fid          INTEGER,
    fmarka       VARCHAR(1200),
    fshkod       VARCHAR(112),
    fmarka_image BLOB,
    fdescr       VARCHAR(400),
    fdatetime    DATETIME
);

-- The selection compares datetime(fdatetime) with a range of texts; an index on that very
-- expression lets it search instead of reading every row.
CREATE INDEX IF NOT EXISTS tmarka_a_datetime ON tmarka_a (datetime(fdatetime));

-- Side tables keyed like tmarka_a, which keeps its layout; Barlog creates one that an older file
-- lacks from this very text.
-- What a capture learnt about its scan: timing and whether the drawn symbol reads back.
CREATE TABLE IF NOT EXISTS tmarka_scan (fid INTEGER NOT NULL PRIMARY KEY, fscan_ms INTEGER, fscan_chars INTEGER, fcheck VARCHAR(12));
-- The reference text the operator marked for a sample on the comparison page.
CREATE TABLE IF NOT EXISTS tmarka_ref (fshkod VARCHAR(112) NOT NULL PRIMARY KEY, fmarka VARCHAR(1200));
-- The samples of the printed test cards, keyed by the linear code that names each: the text its
-- symbol holds (the known truth), the card, the parameter it varies and every parameter.
CREATE TABLE IF NOT EXISTS tmarka_card (fshkod VARCHAR(112) NOT NULL PRIMARY KEY, fcard VARCHAR(112), fmarka VARCHAR(1200),
    fvaried VARCHAR(20), fmodule_mm REAL, flevel INTEGER, fcontent VARCHAR(112), fdamage INTEGER,
    frow_height INTEGER, fquiet_zone INTEGER);

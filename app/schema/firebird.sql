-- The network collection. Create the database itself with DEFAULT CHARACTER SET UTF8: the client
-- attaches as UTF8, and a database without a character set cuts long Cyrillic texts.
-- scripts/create-firebird-db.sh does both.
CREATE TABLE tmarka_a (
    FID          INTEGER NOT NULL,
    FMARKA       CHAR(1200),
    FDATE        DATE,
    FTIME        TIME,
    FSHKOD       CHAR(112),
    FMARKA_IMAGE BLOB SUB_TYPE 0,
    FDESCR       VARCHAR(400)
);

CREATE GENERATOR GEN_TMARKA_ID;

-- The selection asks for a date range and a time range; the date comes first.
CREATE INDEX TMARKA_A_FDATE_FTIME ON tmarka_a (FDATE, FTIME);

-- Side tables keyed like tmarka_a, which keeps its layout for other installations and reports.
-- They come with the database: a table created on first use races between workstations that
-- start together. Barlog still creates one that an older database lacks, from this very text.
-- What a capture learnt about its scan: timing and whether the drawn symbol reads back.
CREATE TABLE tmarka_scan (fid INTEGER NOT NULL PRIMARY KEY, fscan_ms INTEGER, fscan_chars INTEGER, fcheck VARCHAR(12));
-- The reference text the operator marked for a sample on the comparison page.
CREATE TABLE tmarka_ref (fshkod VARCHAR(112) NOT NULL PRIMARY KEY, fmarka VARCHAR(1200));
-- The samples of the printed test cards, keyed by the linear code that names each: the text its
-- symbol holds (the known truth), the card, the parameter it varies and every parameter.
CREATE TABLE tmarka_card (fshkod VARCHAR(112) NOT NULL PRIMARY KEY, fcard VARCHAR(112), fmarka VARCHAR(1200),
    fvaried VARCHAR(20), fmodule_mm DOUBLE PRECISION, flevel INTEGER, fcontent VARCHAR(112), fdamage INTEGER,
    frow_height INTEGER, fquiet_zone INTEGER);

COMMIT;

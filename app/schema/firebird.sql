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

COMMIT;

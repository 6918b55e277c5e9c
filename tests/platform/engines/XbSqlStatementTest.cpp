// The SQL engine's statements over the tables read in place, beside the same statements on the
// copies it makes once a statement writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "DbfPeer.h"
#include "platform/engines/xbesql/XbSqlStatement.h"
#include "platform/engines/xbesql/XbSqlTable.h"

using xbsql::TSqlStatement;

namespace {

// SQL names each table by its alias, or by its file name when the alias is empty, which is why the
// queries say people and o, never orders.
const std::vector<xbsql::TSqlTable> Tables = {{"people", ""}, {"orders", "o"}};

// The orders of the people table, by age; codes hold numbers as text, and one that is not.
void MakeOrders(const TempDir& dir) {
  // Row 4 holds -0.0 and a code with a leading blank, and row 5 holds a null pid and an empty
  // code. So the queries meet signed zero, padded text, nulls and a code that is no number, and
  // pid 30 appears twice for the joins and the DELETE below.
  RunDbfPython(dir,
               "t = dbf.Table('orders.dbf', 'pid N(3,0); amount N(8,2); code C(5)', dbf_type='db3')\n"
               "t.open(dbf.READ_WRITE)\n"
               "for r in [(30, 1.5, '30'), (41, 2, 'x'), (25, 3.25, '25'), (30, -0.0, ' 30'), (None, 7, '')]:\n"
               "    t.append(r)\n"
               "t.close()\n");
}

// Every row, the layout and the blobs of an answer.
std::string Answer(TSqlStatement& s, const std::string& sql) {
  // Puts the layout, one record per row and each field's blob (marked by #) into one string, so
  // two statements can be compared. Rows and fields count from 1, and Blob answers null for a
  // field without a blob.
  s.Open(sql);
  std::string out = s.Structure();
  for (int32_t r = 1; r <= s.RowCount(); ++r) {
    out += "|";
    out += s.Record(r);
    for (int32_t f = 1; f <= s.FieldCount(); ++f)
      if (const std::string* b = s.Blob(r, f)) out += "#" + *b;
  }
  return out;
}

}  // namespace

// Both statements start on the same files. copied runs a CREATE TABLE first, so it answers from
// the copies a writing statement makes, while inPlace still reads the files; each query must give
// the same string both ways, with deleted records skipped and then kept.
TEST(XbSqlStatement, TablesReadInPlaceAnswerAsTheirCopiesDo) {
  TempDir dir;
  MakePeople(dir, "db3");
  MakeOrders(dir);
  // The queries press where reading in place could part from the copies: numbers compared with
  // text, blobs and NULL, -0.0 against 0, an integer too large for a double to hold exactly,
  // self-joins, and joins filtered on both tables.
  const char* queries[] = {
      "SELECT * FROM people",
      "SELECT rowid, name, sal, sal / 2, typeof(sal), age / 2, born, ok, notes FROM people ORDER BY name",
      "SELECT p.name, o.amount, typeof(o.amount) FROM people p JOIN o ON o.pid = p.age ORDER BY o.amount",
      "SELECT p.name, o.amount FROM o JOIN people p ON p.age = o.code ORDER BY 2",
      "SELECT a.pid, b.pid FROM o a, o b WHERE a.pid = b.pid ORDER BY a.rowid, b.rowid",
      "SELECT count(*) FROM o WHERE amount = 2",
      "SELECT count(*) FROM o WHERE amount = 0",
      "SELECT count(*) FROM o WHERE pid = '30'",
      "SELECT count(*) FROM o WHERE pid = 'x' OR pid = NULL OR pid = 30.5",
      "SELECT count(*) FROM o WHERE pid = 9007199254740993",
      "SELECT count(*) FROM o WHERE pid = x'3330'",
      "SELECT count(*) FROM o WHERE pid = ' 30.0 '",
      "SELECT count(*) FROM o WHERE amount = 1.5",
      "SELECT name FROM people WHERE ok = 1",
      "SELECT a.amount, b.code FROM o a, o b WHERE a.amount = b.amount ORDER BY 1",
      "SELECT pid FROM o WHERE amount > 2 ORDER BY 1",
      "SELECT pid FROM o WHERE amount >= 2 AND amount < 7 ORDER BY 1",
      "SELECT count(*) FROM o WHERE pid <= 30 AND pid >= 30",
      "SELECT count(*) FROM o WHERE pid > '29.5' OR amount <= -0.0",
      "SELECT count(*) FROM o WHERE pid < 'x'",
      "SELECT count(*) FROM o WHERE pid >= x'00'",
      "SELECT count(*) FROM o WHERE amount > NULL",
      "SELECT count(*) FROM o WHERE amount < 9223372036854775807 AND pid > 29.999999999999996",
      "SELECT p.name, o.amount FROM people p JOIN o ON o.pid = p.age WHERE o.amount < 3 AND p.sal > 0 ORDER BY 1, 2",
  };
  for (bool skipDeleted : {true, false}) {
    TSqlStatement inPlace(dir.path, skipDeleted, Tables, {});
    TSqlStatement copied(dir.path, skipDeleted, Tables, {});
    copied.Exec("CREATE TABLE scratch (x)");
    for (const char* q : queries) EXPECT_EQ(Answer(inPlace, q), Answer(copied, q)) << q << " " << skipDeleted;
    inPlace.Open("SELECT name FROM people");
    // One of the three people records is deleted, so skipping deleted records leaves 2 rows.
    EXPECT_EQ(inPlace.RowCount(), skipDeleted ? 2 : 3);
  }
}

TEST(XbSqlStatement, EachRunReadsTheTableAsItIsThen) {
  TempDir dir;
  MakePeople(dir, "db3");
  MakeOrders(dir);
  TSqlStatement s(dir.path, true, Tables, {});
  s.Open("SELECT name FROM people");
  // Of Ann, bob and Cyd, bob is deleted. The peer then appends Dee and deletes Ann, so the same
  // statement reopened must give Cyd and Dee.
  EXPECT_EQ(s.RowCount(), 2);
  RunDbfPython(dir, "t = dbf.Table('people.dbf')\nt.open(dbf.READ_WRITE)\nt.append(('Dee', 50))\n"
                    "dbf.delete(t[0])\nt.close()\n");
  s.Open("SELECT name FROM people ORDER BY name");
  ASSERT_EQ(s.RowCount(), 2);
  // Each record starts with one byte before its first field, hence the substr from 1.
  EXPECT_EQ(s.Record(1).substr(1, 3), "Cyd");
  EXPECT_EQ(s.Record(2).substr(1, 3), "Dee");

  // A table whose structure changed, or that went, is an error of the run.
  RunDbfPython(dir, "t = dbf.Table('orders.dbf', 'pid C(3)', dbf_type='db3')\nt.open(dbf.READ_WRITE)\nt.close()\n");
  // The peer recreated orders.dbf with a single C(3) field, so o no longer has the layout the
  // statement knew, and the run throws instead of reading it.
  EXPECT_THROW(s.Open("SELECT * FROM o"), xbsql::ESqlError);
  std::filesystem::remove(dir.path + "people.dbf");
  EXPECT_THROW(s.Open("SELECT * FROM people"), xbsql::ESqlError);
}

TEST(XbSqlStatement, WritingStatementsChangeOnlyTheStatementsCopies) {
  TempDir dir;
  MakePeople(dir, "db3");
  MakeOrders(dir);
  std::string before = TempDir::Read(dir.path + "people.dbf");
  TSqlStatement s(dir.path, true, Tables, {});
  EXPECT_EQ(s.Exec("INSERT INTO people (name) VALUES ('Dee')"), 1);
  // Rows 1 and 4 have pid 30, so two rows go. Afterwards o keeps 3 of its 5 rows, people gains Dee
  // beside its 2 live rows, and people.dbf keeps its bytes.
  EXPECT_EQ(s.Exec("DELETE FROM o WHERE pid = 30"), 2);
  s.Open("SELECT name FROM people");
  EXPECT_EQ(s.RowCount(), 3);
  s.Open("SELECT * FROM o");
  EXPECT_EQ(s.RowCount(), 3);
  EXPECT_EQ(TempDir::Read(dir.path + "people.dbf"), before);
}

TEST(XbSqlStatement, NumberFieldsReadAsTheCLibraryReadsThem) {
  xbe::TDbfField real, whole;
  real.Type = whole.Type = 'N';
  real.Width = 20, real.Decimals = 2;
  whole.Width = 9, whole.Decimals = 0;
  for (const char* text : {"  12.50", "-0", "-0.00", "0.1", "+3.25", ".5", "5.", "-.", "1.5abc", "1e5", "0x10", "inf",
                           "123456789012345.67", "9007199254740993", "0000000000000000001.5", "99999999999999.99",
                           "1.2.3", "- 5", "12 34"}) {
    // strtod is the reference, so the parser must match it on every text, including trailing junk
    // (1.5abc, 12 34), exponents, hex and inf.
    double expected = std::strtod(text, nullptr);
    xbsql::TNumber n = xbsql::ParseNumber(real, text);
    ASSERT_EQ(n.Kind, xbsql::TNumber::Real) << text;
    // Bytes are compared, not values, so -0 and 0 are told apart.
    EXPECT_EQ(std::memcmp(&n.Dbl, &expected, sizeof expected), 0) << text << " " << n.Dbl;
  }
  // With 0 decimals the field reads as an integer, matched against strtoll in base 10; texts with
  // no leading digits, such as abc, - and - 5, give 0.
  for (const char* text : {"-12", "+7", "12ab", "abc", "- 5", "000000042", "-"}) {
    xbsql::TNumber n = xbsql::ParseNumber(whole, text);
    ASSERT_EQ(n.Kind, xbsql::TNumber::Integer) << text;
    EXPECT_EQ(n.Int, std::strtoll(text, nullptr, 10)) << text;
  }
  // An all-blank field is null, not 0.
  EXPECT_EQ(xbsql::ParseNumber(real, "   ").Kind, xbsql::TNumber::Null);
}

// Texts keep their leading blanks, as the file holds them: the same rows as SQLite's shell gives
// over the same texts. The table is written byte by byte, since the peer strips leading blanks.
TEST(XbSqlStatement, LeadingBlanksOfTextsAreDataAsInSqlite) {
  TempDir dir;
  const std::vector<std::string> codes = {"  12 ", "12   ", " 12  ", std::string("12\0\0\0", 5), "     ", "a b  ", "  a  ", " b   "};
  std::string dbf(32, '\0');
  dbf[0] = 0x03, dbf[1] = 124, dbf[2] = 1, dbf[3] = 1;
  dbf[4] = char(codes.size());
  // A 32-byte header, one 32-byte field descriptor and the closing carriage return make 65 bytes
  // before the records, and each record is one leading byte plus 5 code bytes, 6 in all.
  dbf[8] = 65, dbf[10] = 6;  // header and record sizes
  std::string field(32, '\0');
  field.replace(0, 4, "CODE");
  field[11] = 'C', field[16] = 5;
  dbf += field + "\r";
  std::string inserts = "CREATE TABLE codes (code CHAR(5));\n";
  for (const std::string& c : codes) {
    dbf += " " + c;
    // SQLite gets each code with its trailing blanks and NULs cut but its leading blanks kept. For
    // example, "  12 " becomes "  12", and for "     " find_last_not_of gives npos, so npos + 1 =
    // 0 characters are kept.
    std::string kept = c.substr(0, c.find_last_not_of(std::string(" \0", 2)) + 1);
    inserts += "INSERT INTO codes VALUES ('" + kept + "');\n";
  }
  dir.Write("codes.dbf", dbf + "\x1a");
  dir.Write("make.sql", inserts);
  // Builds lite.db with the sqlite3 shell, whose answer to each query is the reference.
  ShellOutput("sqlite3 -batch " + dir.path + "lite.db < " + dir.path + "make.sql");
  TSqlStatement s(dir.path, true, {{"codes", ""}}, {});
  for (const char* q : {"SELECT '[' || code || ']' FROM codes WHERE code = '  12'",
                        "SELECT '[' || code || ']' FROM codes WHERE code = '12' ORDER BY rowid",
                        "SELECT '[' || code || ']' || length(code) FROM codes ORDER BY code, rowid",
                        "SELECT '[' || code || ']' || count(*) FROM codes GROUP BY code ORDER BY code",
                        "SELECT '[' || code || ']' FROM codes WHERE code LIKE ' %' ORDER BY rowid",
                        "SELECT '[' || trim(code) || ']' FROM codes WHERE code > ' 1' ORDER BY code, rowid"}) {
    dir.Write("q.sql", std::string(q) + ";\n");
    std::string lite = ShellOutput("sqlite3 -batch " + dir.path + "lite.db < " + dir.path + "q.sql");
    s.Open(q);
    std::string ours;
    for (int32_t r = 1; r <= s.RowCount(); ++r) {
      std::string_view text = s.Record(r).substr(1);
      // Each row is cut at its first NUL and ended with a newline, to match the shell's output
      // line for line.
      ours += std::string(text.substr(0, text.find('\0'))) + "\n";
    }
    EXPECT_EQ(ours, lite) << q;
  }
}

// A table wider than SQLite reads is refused with the bound it passed.
TEST(XbSqlStatement, ATableOfTooManyFieldsNamesTheLimit) {
  TempDir dir;
  constexpr int kFields = 2046;  // as many as a level-3 header holds
  // That is 65505 bytes; one field more would need 65537, which does not fit in the two header
  // bytes that hold the size.
  int headerSize = 32 + 32 * kFields + 1;
  std::string dbf(32, '\0');
  dbf[0] = 0x03, dbf[1] = 124, dbf[2] = 1, dbf[3] = 1;
  dbf[8] = char(headerSize & 0xFF), dbf[9] = char(headerSize >> 8);
  // The record size is 2047: one leading byte plus 2046 one-byte fields.
  dbf[10] = char((kFields + 1) & 0xFF), dbf[11] = char((kFields + 1) >> 8);
  for (int i = 0; i < kFields; ++i) {
    std::string field(32, '\0');
    std::string name = "F" + std::to_string(i);
    field.replace(0, name.size(), name);
    field[11] = 'C', field[16] = 1;
    dbf += field;
  }
  dir.Write("wide.dbf", dbf + "\r\x1a");
  try {
    TSqlStatement s(dir.path, true, {{"wide", ""}}, {});
    s.Open("SELECT * FROM wide");
    // Reached only if neither the constructor nor Open threw.
    ADD_FAILURE() << "a table of " << kFields << " fields opened";
  } catch (const xbsql::ESqlError& e) {
    EXPECT_NE(std::string(e.what()).find("wide has 2046 fields; SQL reads tables of at most 2000 fields"), std::string::npos)
        << e.what();
  }
}

// SQL over xBase tables made by Python's dbf package: joins with parameters and memos, locally
// and through the loopback server, each row held against SQLite's own shell on the same data;
// the data-set operations on the rows; server procedures and their malformed answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "RaisedMessage.h"
#include "LoopbackServer.h"
#include "platform/classlib/MessageBox.h"
#include "platform/engines/DbfPeer.h"
#include "platform/rtl/DateTime.h"
#include "tables/XbConnection.h"
#include "tables/XbQuery.h"
#include "tables/XbServerDLL.h"
#include "tables/intCrypt.h"
#include "tables/intSql.h"

namespace {

// The one statement run both by the engine and by SQLite's shell. Its two named parameters get the
// same values on each side: 100 and 'Lima' in PrepareJoin, and `.parameter set` in ShellRows.
// ORDER BY o.id gives both sides one fixed order, so the rows can be compared as whole lists.
constexpr const char* JoinSql =
    "SELECT c.name, c.city, o.amount, o.placed, c.vip FROM orders o JOIN customers c ON c.id = o.cust\n"
    "WHERE o.amount > :minimum AND c.city <> :skip ORDER BY o.id";

// Splits at each '\n' and keeps only text that a newline ends. "a\nb\n" gives {"a","b"}, "a\nb"
// gives {"a"}, and empty text gives nothing.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(text.substr(at, nl - at));
  return lines;
}

// The data is built once for the whole suite in the static Dir, and every test reads it; each test
// gets its own fresh query.
class XbQueryTest : public ::testing::Test {
protected:
  // The Python script writes 240 customers and 600 orders into the DBF tables, and the same values
  // as INSERT lines into data.sql. vip is true for every third id, and notes are empty when id % 4
  // == 0, so id 8 has no memo. Each order's cust, 1 + (i * 37) % 240, always names an existing
  // customer.
  static void SetUpTestSuite() {
    Dir = new TempDir;
    // The same rows go into the DBF tables and into a script for SQLite's shell.
    RunDbfPython(*Dir,
                 "cities = ['Oslo', 'Lima', 'Pune', 'Kyiv', 'Quito']\n"
                 "c = dbf.Table('customers.dbf', 'id N(5,0); name C(12); city C(10); since D; vip L; notes M', dbf_type='db3')\n"
                 "o = dbf.Table('orders.dbf', 'id N(6,0); cust N(5,0); amount N(9,2); placed D', dbf_type='db3')\n"
                 "c.open(dbf.READ_WRITE); o.open(dbf.READ_WRITE)\n"
                 "sql = ['CREATE TABLE customers(id INTEGER, name TEXT, city TEXT, since TEXT, vip INTEGER, notes TEXT);',\n"
                 "       'CREATE TABLE orders(id INTEGER, cust INTEGER, amount REAL, placed TEXT);', 'BEGIN;']\n"
                 "for i in range(1, 241):\n"
                 "    d = datetime.date(2000 + i % 20, 1 + i % 12, 1 + i % 28)\n"
                 "    notes = 'memo of %d' % i if i % 4 else ''\n"
                 "    c.append((i, 'Cust%03d' % i, cities[i % 5], d, i % 3 == 0, notes))\n"
                 "    sql.append(\"INSERT INTO customers VALUES(%d,'Cust%03d','%s','%s',%d,'%s');\" % (i, i, cities[i % 5], d.isoformat(), i % 3 == 0, notes))\n"
                 "for i in range(1, 601):\n"
                 "    d = datetime.date(2010 + i % 9, 1 + i % 12, 1 + i % 27)\n"
                 "    amount = round((i * 7.13) % 500, 2)\n"
                 "    o.append((i, 1 + (i * 37) % 240, amount, d))\n"
                 "    sql.append(\"INSERT INTO orders VALUES(%d,%d,%.2f,'%s');\" % (i, 1 + (i * 37) % 240, amount, d.isoformat()))\n"
                 "c.close(); o.close()\n"
                 "open('data.sql', 'w').write('\\n'.join(sql) + '\\nCOMMIT;\\n')\n");
    // Must follow the script, since it loads data.sql, which the script has only just written,
    // into data.db for ShellRows.
    ShellOutput("cd " + Dir->path + " && sqlite3 data.db < data.sql");
    SetMessageBoxesReachUser(false);
  }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }

  // A new query for each test, so fetch counts, filters and table lists set in one test never
  // reach another.
  void SetUp() override { Query = std::make_unique<TXbQuery>(nullptr); }

  // The database name drops the last character of Dir->path, the trailing '/'. The fetch count
  // sets how many rows each block fetches. Both joined tables go in the table list.
  void PrepareJoin(TXbQuery& q, int fetchCount) {
    q.SetDatabaseName(Dir->path.substr(0, Dir->path.size() - 1));
    q.SetSQL(JoinSql);
    q.SetFetchCount(fetchCount);
    q.Params().CreateParam(ftFloat, "minimum", ptInput)->SetValue(Variant(100.0));
    q.Params().CreateParam(ftString, "skip", ptInput)->SetAsString("Lima");
    for (const char* t : {"customers", "orders"}) q.TableList().Add()->SetTableName(t);
  }

  // Writes a row the way the shell prints it: the amount with two decimals, the date as
  // yyyy-mm-dd, matching the isoformat text in SQLite, and vip as 1 or 0, matching Python's %d of
  // a bool.
  static std::string Row(TXbQuery& q) {
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f", q.FieldByName("AMOUNT")->AsFloat());
    return q.FieldByName("NAME")->AsString() + "|" + q.FieldByName("CITY")->AsString() + "|" + amount + "|" +
           FormatDateTime("yyyy-mm-dd", q.FieldByName("PLACED")->AsDateTime()) + "|" +
           (q.FieldByName("VIP")->AsBoolean() ? "1" : "0");
  }
  // Walks from First to Eof, so the query is left at Eof afterwards.
  static std::vector<std::string> Rows(TXbQuery& q) {
    std::vector<std::string> rows;
    for (q.First(); !q.Eof(); q.Next()) rows.push_back(Row(q));
    return rows;
  }
  // SQLite's shell on the same data and statement, rows in the same form.
  static std::vector<std::string> ShellRows() {
    // The skip value carries its own single quotes inside the double quotes, so the shell binds
    // 'Lima' as text and not as a name.
    std::ofstream(Dir->path + "join.cmd") << ".parameter init\n.parameter set :minimum 100\n"
                                             ".parameter set :skip \"'Lima'\"\n"
                                          << JoinSql << ";\n";
    std::vector<std::string> rows;
    // The shell's default output separates columns with '|'. Any line that does not split into
    // five columns becomes a single "bad shell line" entry, so the comparison fails and shows that
    // line.
    for (const std::string& line : Lines(ShellOutput("cd " + Dir->path + " && sqlite3 -batch data.db < join.cmd"))) {
      std::vector<std::string> cols;
      std::size_t at = 0;
      for (std::size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) cols.push_back(line.substr(at, bar - at));
      cols.push_back(line.substr(at));
      if (cols.size() != 5) return {"bad shell line: " + line};
      char amount[32];
      // SQLite prints a REAL without trailing zeros, so 12.5 is reformatted to 12.50 to match Row.
      std::snprintf(amount, sizeof amount, "%.2f", std::stod(cols[2]));
      rows.push_back(cols[0] + "|" + cols[1] + "|" + amount + "|" + cols[3] + "|" + cols[4]);
    }
    return rows;
  }

  // Created in SetUpTestSuite and deleted in TearDownTestSuite; it is null outside the suite.
  static TempDir* Dir;
  std::unique_ptr<TXbQuery> Query;
};

TempDir* XbQueryTest::Dir = nullptr;

// The loopback server over both engines, and a connection to it.
struct TServerSide {
  // The server takes "sql", both engine libraries from the last library folder, a log file and a
  // fault spec such as "shortrows:0807". The members are declared Log, Server, Connection, so the
  // log folder exists before the server starts, and the server's port is known before the
  // connection is opened.
  explicit TServerSide(const std::string& faults = "")
      : Server({"sql", LibraryFolders().back() + "/XBE7.so", LibraryFolders().back() + "/xbesql7.so", Log.path + "log",
                faults}) {
    Connection.SetPort(Server.Port());
    Connection.SetPolling(false);
    Connection.SetActive(true);
  }
  // Counts the log lines that begin with code, since rfind(code, 0) == 0 is a prefix test. The
  // width test expects Commands("0800") to stay 0.
  int Commands(const std::string& code) {
    std::ifstream in(Log.path + "log");
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(code, 0) == 0;
    return n;
  }
  TempDir Log;
  TLoopbackServer Server;
  TXbConnection Connection{nullptr};
};

// With a fetch count of 7, Open reads one block of 7 rows. Moving to row 7 stays inside that
// block; Next, onto row 8, reads a second block, which makes 14.
TEST_F(XbQueryTest, LocalJoinWithParametersMatchesSqliteShellAndFetchesInBlocks) {
  PrepareJoin(*Query, 7);
  Query->Open();
  EXPECT_EQ(Query->FetchedRows(), 7);
  Query->SetRecNo(7);
  EXPECT_EQ(Query->FetchedRows(), 7);
  Query->Next();
  EXPECT_EQ(Query->FetchedRows(), 14);
  std::vector<std::string> expected = ShellRows();
  // Makes sure the shell really returned rows, so two empty lists cannot match.
  ASSERT_GT(expected.size(), 100u);
  EXPECT_EQ(Rows(*Query), expected);
  EXPECT_EQ(Query->RecordCount(), int(expected.size()));
  // Field types follow the DBF columns: name C(12) gives a 12-wide string field, placed D gives a
  // date field and vip L gives a boolean field.
  EXPECT_EQ(Query->FieldByName("NAME")->ClassName(), "TStringField");
  EXPECT_EQ(Query->FieldByName("NAME")->Size(), 12);
  EXPECT_EQ(Query->FieldByName("PLACED")->ClassName(), "TDateField");
  EXPECT_EQ(Query->FieldByName("VIP")->ClassName(), "TBooleanField");
  Query->Close();
  EXPECT_EQ(Query->Handle(), 0);
}

// The server answer, fetched in blocks of 50, must equal the shell's rows, just as the local one
// does.
TEST_F(XbQueryTest, ServerJoinAndMemosMatchTheLocalAnswer) {
  TServerSide side;
  ASSERT_TRUE(side.Connection.Active());
  PrepareJoin(*Query, 50);
  Query->SetXbConnection(&side.Connection);
  Query->SetAccessMethod(amServer);
  Query->Open();
  EXPECT_EQ(Rows(*Query), ShellRows());
  Query->Close();

  // Memos come by row identifier, also after the first row has gone.
  for (TAccessMethod m : {amLocal, amServer}) {
    // Each access method gets its own query; here the table is listed with its .dbf extension.
    TXbQuery q(nullptr);
    q.SetDatabaseName(Dir->path.substr(0, Dir->path.size() - 1));
    if (m == amServer) {
      q.SetXbConnection(&side.Connection);
      q.SetAccessMethod(amServer);
    }
    q.SetSQL("SELECT id, notes FROM customers WHERE id BETWEEN 5 AND 9 ORDER BY id");
    q.TableList().Add()->SetTableName("customers.dbf");
    q.Open();
    EXPECT_EQ(q.FieldByName("NOTES")->ClassName(), "TMemoField");
    EXPECT_EQ(q.FieldByName("NOTES")->AsString(), "memo of 5");
    // Deleting row 5 moves the cursor to 6, and the memo is still found for the new current row.
    // Last and Prior then reach 9 and 8; 8 % 4 == 0, so its notes are empty.
    q.Delete();
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 6);
    EXPECT_EQ(q.FieldByName("NOTES")->AsString(), "memo of 6");
    q.Last();
    EXPECT_EQ(q.FieldByName("NOTES")->AsString(), "memo of 9");
    q.Prior();
    EXPECT_EQ(q.FieldByName("NOTES")->AsString(), "");  // 8 has none
  }
}

// Here the database name keeps its trailing '/', unlike PrepareJoin.
TEST_F(XbQueryTest, NavigationBookmarksDeleteEditAndLocateOnTheRows) {
  Query->SetDatabaseName(Dir->path);
  Query->SetSQL("SELECT id, name, city FROM customers WHERE id <= 10 ORDER BY id");
  Query->TableList().Add()->SetTableName("customers");
  Query->SetFetchCount(0);
  // A fetch count of 0 is raised to 1.
  EXPECT_EQ(Query->FetchCount(), 1);
  Query->Open();
  EXPECT_EQ(Query->RecordCount(), 10);
  Query->Last();
  EXPECT_EQ(Query->RecNo(), 10);
  Query->Next();
  EXPECT_TRUE(Query->Eof());
  Query->SetRecNo(4);
  EXPECT_EQ(Query->FieldByName("ID")->AsInteger(), 4);
  TBookmark four = Query->Bookmark();
  Query->First();
  EXPECT_TRUE(Query->Bof());
  EXPECT_EQ(Query->CompareBookmarks(Query->Bookmark(), four), -1);
  EXPECT_EQ(Query->CompareBookmarks(four, {}), 2);
  Query->GotoBookmark(four);
  EXPECT_EQ(Query->FieldByName("ID")->AsInteger(), 4);

  // The first row deletes like any other.
  Query->First();
  // Deleting the first row leaves 9 rows with id 2 current. The edit then renames id 2, and Next
  // followed by First shows the new name was kept in the rows.
  Query->Delete();
  EXPECT_EQ(Query->RecordCount(), 9);
  EXPECT_EQ(Query->FieldByName("ID")->AsInteger(), 2);
  Query->Edit();
  Query->FieldByName("NAME")->SetAsString("Renamed");
  Query->Post();
  Query->Next();
  Query->First();
  EXPECT_EQ(Query->FieldByName("NAME")->AsString(), "Renamed");

  // Found is the expected id. These cases run after row 1 was deleted and row 2 renamed, so the
  // partial key "Cust00" first matches Cust003, id 3. "cust007" without loCaseInsensitive finds
  // nothing, and "Cust0" without loPartialKey has no exact match.
  struct {
    const char* Key;
    TLocateOptions Options;
    int Found;  // 0: none
  } cases[] = {{"cust007", loCaseInsensitive, 7}, {"Cust00", loPartialKey, 3}, {"cust007", 0, 0}, {"Cust0", 0, 0}};
  for (auto& c : cases) {
    bool found = Query->Locate("NAME", Variant(c.Key), c.Options);
    EXPECT_EQ(found, c.Found != 0) << c.Key;
    if (c.Found) {
      EXPECT_EQ(Query->FieldByName("ID")->AsInteger(), c.Found) << c.Key;
    }
  }
  // Several fields are joined by ';' and matched by a value array. Id 5's city is cities[5 % 5],
  // Oslo.
  EXPECT_TRUE(Query->Locate("ID;CITY", VarArrayOf({Variant(5), Variant("Oslo")}), 0));

  // Filtered counts take accepted rows only.
  Query->OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("ID")->AsInteger() % 2 == 0; };
  Query->SetFiltered(true);
  Query->First();
  EXPECT_EQ(Query->RecordCount(), 5);
  Query->SetRecNo(3);
  EXPECT_EQ(Query->FieldByName("ID")->AsInteger(), 6);
  EXPECT_EQ(Query->RecNo(), 3);
}

TEST_F(XbQueryTest, FailuresAndTheMissingEngineRaiseClearErrors) {
  Query->SetDatabaseName(Dir->path);
  EXPECT_EQ(RaisedMessage([&] { Query->Open(); }), "No SQL statement available");
  Query->SetSQL("SELECT * FROM nowhere");
  EXPECT_EQ(RaisedMessage([&] { Query->Open(); }), "no such table: nowhere");
  // A self-join repeats the column ID, and the second copy is named ID_1.
  Query->SetSQL("SELECT * FROM customers a JOIN customers b ON a.id = b.id");
  Query->TableList().Add()->SetTableName("customers");
  Query->Open();
  EXPECT_EQ(Query->FieldByName("ID_1")->AsInteger(), 1);
  Query->Close();
  Query->TableList().Clear();
  Query->SetSQL("SELECT * FROM customers WHERE id < 0");
  Query->TableList().Add()->SetTableName("customers");
  Query->Open();
  EXPECT_EQ(Query->RecordCount(), 0);
  EXPECT_TRUE(Query->Eof());
  Query->Close();
  // The table list still holds customers; adding a missing table makes Open fail and name that
  // table.
  Query->TableList().Add()->SetTableName("missing");
  EXPECT_NE(RaisedMessage([&] { Query->Open(); }).find("Unable to open table missing"), std::string::npos);
  EXPECT_EQ(Query->Version(), "7.1.0.5, XbQuery 7.1.0.5, " + DateToStr(EncodeDate(2011, 11, 16)));

  // The server checks come in order: the database name first, then a connection, then whether it
  // is active.
  TXbQuery server(nullptr);
  server.SetAccessMethod(amServer);
  server.SetSQL("SELECT 1");
  EXPECT_EQ(RaisedMessage([&] { server.Open(); }), "Missing DatabaseName property");
  server.SetDatabaseName("data");
  EXPECT_EQ(RaisedMessage([&] { server.Open(); }), "No XbConnection specified");
  TXbConnection closed(nullptr);
  server.SetXbConnection(&closed);
  EXPECT_EQ(RaisedMessage([&] { server.Open(); }), "Not connected");
  EXPECT_EQ(server.Version(), "<Server XBE>, XbQuery 7.1.0.5, " + DateToStr(EncodeDate(2011, 11, 16)));

  // A folder without the engine, then an engine without every entry: both are a missing engine.
  TempDir empty;
  // Saves the library folders so they can be restored at the end. Each pass unloads the engine, so
  // the load failure comes from the folder given in that pass.
  std::vector<AnsiString> folders = LibraryFolders();
  for (const AnsiString& folder : {AnsiString(empty.path), AnsiString(QUORVEX_LACKING_SQL_DIR)}) {
    UnloadSqlEngine();
    SetLibraryFolders({folder});
    EXPECT_FALSE(LoadSqlEngine());
    EXPECT_EQ(dll_sql_Prepare, nullptr);
    TXbQuery q(nullptr);
    q.SetDatabaseName(Dir->path);
    q.SetSQL("SELECT 1");
    EXPECT_EQ(RaisedMessage([&] { q.Open(); }), "Missing required file xbesql7.DLL") << folder;
  }
  // The compressor without every entry is missing as well: nothing of it stays bound.
  UnloadCompressionEngine();
  EXPECT_FALSE(LoadCompressionEngine());
  EXPECT_EQ(CompressStream, nullptr);
  SetLibraryFolders(folders);
  UnloadSqlEngine();
  EXPECT_TRUE(LoadSqlEngine());
}

TEST_F(XbQueryTest, ServerRecordBlockCutShortIsAnError) {
  // The fault spec makes the server cut a record block short, and Open reports that the stream
  // could not be read.
  TServerSide side("shortrows:0807");
  Query->SetDatabaseName(Dir->path);
  Query->SetXbConnection(&side.Connection);
  Query->SetAccessMethod(amServer);
  Query->SetSQL("SELECT id, name FROM customers");
  Query->TableList().Add()->SetTableName("customers");
  EXPECT_EQ(RaisedMessage([&] { Query->Open(); }), "Error while reading stream");
}

// A table name or password too wide for the prepare request's table list, or a parameter name too
// wide for its record, fails with the width error before anything is sent.
TEST_F(XbQueryTest, FieldsTooWideForThePrepareRequestAreReportedNotSent) {
  TServerSide side;
  // Pads the path with 'x' to 70 characters before ".dbf", giving a 74-character name that exceeds
  // the 64 limit. "ninechars" is 9 characters against a limit of 8, and the parameter name is 25
  // against 20.
  AnsiString longName = Dir->path + std::string(70 - Dir->path.size(), 'x') + ".dbf";
  struct Case {
    AnsiString table, password, param, error;
  } cases[] = {
      {longName, "", "P", "[XbConnection.sql_Prepare]sql_Prepare: Table name " + longName + " is longer than 64 characters"},
      {"customers", "ninechars", "P", "[XbConnection.sql_Prepare]sql_Prepare: Password of customers is longer than 8 characters"},
      {"customers", "", "A_PARAMETER_NAME_TOO_LONG",
       "Parameter name A_PARAMETER_NAME_TOO_LONG is longer than 20 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TXbQuery q(nullptr);
    q.SetDatabaseName(Dir->path);
    q.SetXbConnection(&side.Connection);
    q.SetAccessMethod(amServer);
    q.SetSQL("SELECT id FROM customers WHERE id > :" + c.param);
    TXbTableListItem* t = q.TableList().Add();
    t->SetTableName(c.table);
    t->SetPassword(c.password);
    q.Params().CreateParam(ftInteger, c.param, ptInput)->SetValue(Variant(1));
    EXPECT_EQ(RaisedMessage([&] { q.Open(); }), c.error);
    // A count of 0 in the server log shows that no request went out for the failed case.
    EXPECT_EQ(side.Commands("0800"), 0);
  }
  // Procedure parameters follow the same 20-character name limit and are refused before any
  // request is logged.
  TXbServerDLL proc(nullptr);
  proc.SetXbConnection(&side.Connection);
  proc.SetProcName("ADD");
  proc.ProcParams().CreateParam(ftInteger, "A_PARAMETER_NAME_TOO_LONG", ptInput)->SetValue(Variant(1));
  EXPECT_EQ(RaisedMessage([&] { proc.ExecProc(); }), "Parameter name A_PARAMETER_NAME_TOO_LONG is longer than 20 characters");
  EXPECT_EQ(side.Commands("0042"), 0);
}

TEST(ServerParamStreamTest, RecordLayoutPerParameter) {
  TParams params;
  params.CreateParam(ftInteger, "QUANTITY", ptInput)->SetValue(Variant(0x01020304));
  params.CreateParam(ftString, "NOTE", ptOutput)->SetAsString("ab");
  TMemoryStream s;
  ServerParamStream(params, s);
  AnsiString bytes(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
  // Each record is an 8-digit value length, four code characters, the name padded to 20 characters
  // and then the value bytes. 8 + 4 + 20 + 4 = 36, so the second record starts at byte 36. The
  // integer comes out in little-endian byte order.
  EXPECT_EQ(bytes.substr(0, 36), "000000040301QUANTITY            " + AnsiString("\x04\x03\x02\x01", 4));
  EXPECT_EQ(bytes.substr(36), "000000020102NOTE                ab");
  // The stream is rewound, so its reader starts at the first record.
  EXPECT_EQ(s.Position(), 0);
}

// Day numbers at the ends of 32 bits come and go without overflow; a date no day number holds is
// refused when sent.
TEST(ServerParamStreamTest, DayNumbersFarOutsideTheCalendar) {
  TParams params;
  TParam& p = *params.CreateParam(ftDate, "D", ptInput);
  // The value is a 4-byte day number, and AsDateTime is that number minus DateDelta. Both ends of
  // int32 and 1 must come back as the same four bytes.
  for (int32_t day : {INT32_MIN, INT32_MAX, 1}) {
    SetParamValueBytes(p, AnsiString(reinterpret_cast<const char*>(&day), 4));
    EXPECT_EQ(p.Value().AsDateTime(), double(day) - DateDelta);
    AnsiString back = ParamValueBytes(p);
    ASSERT_EQ(back.size(), 4u);
    int32_t again = 0;
    std::memcpy(&again, back.data(), 4);
    EXPECT_EQ(again, day);
  }
  // 1e300 days fits in no 32-bit day number, so turning it into bytes throws.
  p.SetValue(Variant::FromDate(1e300));
  EXPECT_THROW(ParamValueBytes(p), EDatabaseError);
}

// A statement's fields and a procedure answer's parameters are counted against their limits before
// anything is made for them.
TEST_F(XbQueryTest, FieldAndParameterCountsHaveALimit) {
  // The fault spec makes the server report the given number of fields. With 3 the query opens, the
  // lookup "f3" ignores case, and Close removes every field. With one more than MaxFields, Open is
  // refused before any field is made, and the query stays inactive.
  for (int fields : {3, XbWire::MaxFields + 1}) {
    TServerSide side("fields:0802:" + std::to_string(fields));
    TXbQuery q(nullptr);
    q.SetDatabaseName(Dir->path.substr(0, Dir->path.size() - 1));
    q.SetXbConnection(&side.Connection);
    q.SetAccessMethod(amServer);
    q.SetSQL("SELECT 1 AS F1");
    if (fields == 3) {
      q.Open();
      EXPECT_EQ(q.FieldCount(), 3);
      EXPECT_EQ(q.FieldByName("f3")->FieldNo(), 3);
      q.Close();
      EXPECT_EQ(q.FieldCount(), 0);
    } else {
      EXPECT_EQ(RaisedMessage([&] { q.Open(); }), "The statement has 32768 fields; at most 32767 are read");
      EXPECT_FALSE(q.Active());
    }
  }
  // A four-digit code and 255 spaces come first, then records in ServerParamStream's layout, each
  // named P with the value "x". Exactly 1000 are accepted against a limit of 1000. The repeated
  // name still gives 1000 entries, and a 1001st record raises the error.
  AnsiString answer = "0000" + AnsiString(255, ' ');
  for (int i = 0; i < 1000; ++i) answer += "000000010302P                   x";
  TParams params;
  EXPECT_EQ(ReadProcAnswer(answer, params, 1000).ErrorNo, 0);
  EXPECT_EQ(params.Count(), 1000);
  answer += "000000010302P                   x";
  EXPECT_EQ(RaisedMessage([&] { ReadProcAnswer(answer, params, 1000); }),
            "The procedure answer has more than 1000 parameters");
}

TEST_F(XbQueryTest, ServerProceduresWithEveryTypeAndTheirErrors) {
  TServerSide side;
  TXbServerDLL proc(nullptr);
  EXPECT_EQ(RaisedMessage([&] { proc.ExecProc(); }), "No XbConnection specified");
  proc.SetXbConnection(&side.Connection);
  EXPECT_EQ(RaisedMessage([&] { proc.ExecProc(); }), "ProcName is empty!");
  proc.SetDatabaseName("data");
  proc.SetProcName("ADD");
  // Setting the procedure name fetches its parameters: A, B and the output SUM. Setting the same
  // name again is not logged a second time, since "0044" is counted once.
  ASSERT_EQ(proc.ProcParams().Count(), 3);
  EXPECT_EQ(proc.ProcParams().Items(2)->Name(), "SUM");
  EXPECT_EQ(proc.ProcParams().Items(2)->ParamType(), ptOutput);
  proc.SetProcName("ADD");
  EXPECT_EQ(side.Commands("0044"), 1);
  proc.ProcParams().ParamByName("A")->SetValue(Variant(2));
  proc.ProcParams().ParamByName("B")->SetValue(Variant(40));
  EXPECT_TRUE(proc.ExecProc());
  // After the call, only the returned SUM is left in the parameters.
  ASSERT_EQ(proc.ProcParams().Count(), 1);
  EXPECT_EQ(proc.ProcParams().ParamByName("SUM")->AsInteger(), 42);

  proc.SetProcName("ECHO");
  TDateTime when = EncodeDate(2024, 2, 29) + 0.5;
  struct {
    TFieldType Type;
    Variant Value;
  } values[] = {{ftString, Variant("text")},  {ftSmallint, Variant(-3)},        {ftInteger, Variant(123456)},
                {ftWord, Variant(65000)},     {ftBoolean, Variant(true)},       {ftFloat, Variant(2.5)},
                {ftCurrency, Variant(9.75)},  {ftDate, Variant::FromDate(when)}, {ftTime, Variant::FromDate(0.25)},
                {ftDateTime, Variant::FromDate(when)}, {ftMemo, Variant("long\r\ntext")}, {ftBlob, Variant(AnsiString("\0\1\2", 3))}};
  int n = 0;
  // Every type is sent as input-output under the names P0 to P11. EMPTY gets no value, and it
  // comes back as no entry.
  for (auto& v : values) proc.ProcParams().CreateParam(v.Type, "P" + IntToStr(n++), ptInputOutput)->SetValue(v.Value);
  proc.ProcParams().CreateParam(ftInteger, "EMPTY", ptInput);
  EXPECT_TRUE(proc.ExecProc());
  ASSERT_EQ(proc.ProcParams().Count(), n);  // the null one comes back as no entry
  for (int i = 0; i < n; ++i) {
    TParam* p = proc.ProcParams().Items(i);
    EXPECT_EQ(p->DataType(), values[i].Type) << i;
    if (values[i].Type == ftDate) {
      // The value sent was noon, but an ftDate parameter returns only the day.
      EXPECT_EQ(p->Value().AsDateTime(), EncodeDate(2024, 2, 29));
    } else {
      EXPECT_EQ(p->Value().AsString(), values[i].Value.AsString()) << i;
    }
  }

  // Without OnError, a failed procedure raises. With a handler, ExecProc returns true and the
  // handler receives error number 7.
  proc.SetProcName("FAIL");
  EXPECT_EQ(RaisedMessage([&] { proc.ExecProc(); }), "Procedure failed");
  int errorNo = 0;
  proc.OnError = [&](TObject*, const AnsiString&, int32_t no) { errorNo = no; };
  EXPECT_TRUE(proc.ExecProc());
  EXPECT_EQ(errorNo, 7);
  for (const char* bad : {"BADSIZE", "SHORT", "BADHEX"}) {
    proc.SetProcName(bad);
    EXPECT_EQ(RaisedMessage([&] { proc.ExecProc(); }), "Malformed procedure answer") << bad;
  }
  // With the connection inactive, the call fails with "Not connected" before any answer is read.
  side.Connection.SetActive(false);
  EXPECT_EQ(RaisedMessage([&] { proc.ExecProc(); }), "Not connected");
}

}  // namespace

/*
 * Tests the split request as its button click drives it: code lists built from the memos, the
 * warning when no valid code is given, and where chosen files end up (the input in "Processd", its
 * result as "Split_" plus its name in "Outbound", nothing left in "Working"). Each test replaces
 * ChooseFiles with a lambda that plays the file dialog and counts how often it opens. Further
 * cases check that an error ends the request, that a nested click is ignored, that moving onto
 * itself is refused, that ".zip" names take the zip road, and that nothing is written beside the
 * input.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "HotFiles.h"
#include "SplitRoadTest.h"
#include "platform/rtl/Files.h"

namespace fs = std::filesystem;

namespace {

// Builds a TStringList with one entry per given string, in order, so memo contents can be written
// inline.
TStringList Lines(std::initializer_list<const char*> lines) {
  TStringList l;
  for (const char* s : lines) l.Add(s);
  return l;
}

// Fixed content, so a test can compare a moved file with a fresh call; one office, 1234567, with
// two transactions of airline 074 and one of 125, in layout A or the other.
std::string HotFile(bool layoutA) {
  hot::Generator g(layoutA);
  g.FileHeader();
  g.CycleHeader();
  g.Office("1234567");
  g.Transaction("074", 2);
  g.Transaction("125", 1);
  g.EndOfFile();
  return g.Text();
}

class SplitRequestTest : public SplitRoadTest {
protected:
  // No codes chosen; "Processd" named with its trailing delimiter.
  void SetUp() override {
    SplitRoadTest::SetUp();
    // The trailing "/" lets tests append file names directly.
    request.SetProcessdFolder(dir.path + "Processd/");
    // Both memos start empty, so each test gives only the codes it needs.
    tacns.Clear();
    agtns.Clear();
  }
  std::string Working(const std::string& name) const { return dir.path + "Working/" + name; }
  void Choose(std::vector<AnsiString> files) {
    // Stands in for the dialog: it counts each opening, checks that it starts in "Working", fills
    // in the files and returns true as if confirmed; `files` is captured by value, so the list
    // outlives Choose.
    request.ChooseFiles = [this, files](TSplitFileDialog& d) {
      ++dialogs;
      EXPECT_EQ(d.InitialDir, dir.path + "Working/");
      d.Files = files;
      return true;
    };
  }

  int dialogs = 0;
};

}  // namespace

TEST_F(SplitRequestTest, CodeListsFromTheMemos) {
  // Worked cases: " 74 " becomes "074", zero-padded to width 3, while "1234", blank lines and
  // "2a0" are dropped; "12345" becomes "0012345", " 7654321" is kept trimmed, and "12345678" and
  // "x" are dropped.
  struct { std::initializer_list<const char*> memo; bool (*valid)(const AnsiString&); int width; const char* list; } cases[] = {
      {{" 74 ", "1234", "", "   ", "220", "2a0"}, ValidAirlineCode, 3, "074|220"},
      {{"", "\t"}, ValidAirlineCode, 3, ""},
      {{"12345", "12345678", " 7654321", "x"}, ValidAgentCode, 7, "0012345|7654321"},
  };
  for (const auto& c : cases) {
    const TStringList memo = Lines(c.memo);
    EXPECT_EQ(TSplitRequest::BuildCodeList(&memo, c.valid, c.width), c.list);
  }
}

TEST_F(SplitRequestTest, NoCodesWarnsAndAsksForNoFiles) {
  Choose({});
  // Tried once with empty memos and once with only invalid lines; both must give exactly one
  // message that starts with the warning.
  for (auto memo : {std::initializer_list<const char*>{}, {"BA", "ABCDEFGH", "  "}}) {
    ClearCollectedMessages();
    tacns.Assign(Lines(memo));
    agtns.Assign(Lines(memo));
    request.btnSplitHotClick();
    ASSERT_EQ(CollectedMessages().Count(), 1);
    EXPECT_EQ(CollectedMessages()[0].rfind(
                  "You must specify a list of Airline Plates or Agent IATAs to split the HOT files", 0),
              0u)
        << CollectedMessages()[0];
  }
  EXPECT_EQ(dialogs, 0);
}

TEST_F(SplitRequestTest, ChosenFilesEndInProcessdAndOutbound) {
  tacns.Assign(Lines({"74"}));
  const std::string first = dir.Write("Working/H0101.txt", HotFile(true));
  const std::string second = dir.Write("Working/H0102.txt", HotFile(false));
  std::vector<AnsiString> order;
  Choose({first, second});
  request.btnSplitHotClick();
  EXPECT_EQ(dialogs, 1);
  // The memo line "74" is stored padded to width 3.
  EXPECT_EQ(request.AirlineList(), "074");
  for (const char* name : {"H0101.txt", "H0102.txt"}) {
    EXPECT_TRUE(FileExists(dir.path + "Processd/" + name)) << name;
    EXPECT_TRUE(FileExists(dir.path + "Outbound/Split_" + name)) << name;
  }
  // Both inputs have left "Working", and the copy in "Processd" equals what was written.
  EXPECT_TRUE(fs::is_empty(dir.path + "Working"));
  EXPECT_EQ(TempDir::Read(dir.path + "Processd/H0102.txt"), HotFile(false));
  EXPECT_EQ(CollectedMessages().Count(), 0);
}

TEST_F(SplitRequestTest, AnErrorEndsTheRequestAndLeavesTheRestInWorking) {
  agtns.Assign(Lines({"1234567"}));
  const std::string second = dir.Write("Working/H0102.txt", HotFile(true));
  // The missing file comes first: its EInOutError leaves the click, so the second file is never
  // split, stays in "Working", and Running() is false again.
  Choose({Working("missing.txt"), second});
  EXPECT_THROW(request.btnSplitHotClick(), EInOutError);
  EXPECT_TRUE(FileExists(second));
  EXPECT_FALSE(FileExists(dir.path + "Outbound/Split_H0102.txt"));
  EXPECT_FALSE(request.Running());
}

TEST_F(SplitRequestTest, ASecondClickWhileRunningIsIgnored) {
  agtns.Assign(Lines({"1234567"}));
  const std::string file = dir.Write("Working/H0101.txt", HotFile(true));
  // Clicks again from inside the dialog; dialogs staying 1 shows the nested click opened no second
  // dialog.
  request.ChooseFiles = [&](TSplitFileDialog& d) {
    ++dialogs;
    request.btnSplitHotClick();  // a click let through by message pumping
    d.Files = {file};
    return true;
  };
  request.btnSplitHotClick();
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(FileExists(dir.path + "Outbound/Split_H0101.txt"));
  EXPECT_FALSE(request.Running());
  // Cancelled dialog: nothing happens.
  request.ChooseFiles = [&](TSplitFileDialog&) { return false; };
  request.btnSplitHotClick();
  EXPECT_TRUE(FileExists(dir.path + "Processd/H0101.txt"));
}

TEST_F(SplitRequestTest, MovingOntoItselfIsRefusedAndKeepsTheFile) {
  agtns.Assign(Lines({"1234567"}));
  // "Processd" here is "Working" itself, given without its trailing delimiter.
  request.SetProcessdFolder(dir.path + "Working");
  const std::string file = dir.Write("Working/H0101.txt", HotFile(false));
  Choose({file});
  EXPECT_THROW(request.btnSplitHotClick(), Exception);
  EXPECT_EQ(TempDir::Read(file), HotFile(false));
}

TEST_F(SplitRequestTest, ArchivesTakeTheZipRoad) {
  agtns.Assign(Lines({"1234567"}));
  std::vector<std::string> zipped;
  // Records each archive sent down the zip road and writes "result" as its split in "Working", so
  // the test can see it moved to "Outbound".
  request.SplitZipFile = [&](const AnsiString& archive) {
    zipped.push_back(ExtractFileName(archive));
    return dir.Write("Working/Split_" + ExtractFileName(archive), "result");
  };
  std::vector<AnsiString> files;
  for (const char* name : {"DATA.ZIP", "data.zip", "data.zipx"})
    files.push_back(dir.Write(std::string("Working/") + name, HotFile(true)));
  Choose(files);
  request.btnSplitHotClick();
  // Only ".zip", in either case, takes the zip road; "data.zipx" is split the plain way.
  EXPECT_EQ(zipped, (std::vector<std::string>{"DATA.ZIP", "data.zip"}));
  EXPECT_EQ(TempDir::Read(dir.path + "Outbound/Split_data.zip"), "result");
  EXPECT_NE(TempDir::Read(dir.path + "Outbound/Split_data.zipx"), "result");
}

// The split goes straight to "Outbound": a file of the user's named like a result stays as it is,
// and choosing it too splits nothing of it.
TEST_F(SplitRequestTest, NothingIsWrittenBesideTheInput) {
  agtns.Assign(Lines({"1234567"}));
  const std::string input = dir.Write("Working/H7.txt", HotFile(true));
  const std::string users = dir.Write("Working/Split_H7.txt", "the user's own");
  Choose({input, users});
  // The user's Split_H7.txt fails with an EHotFileError that names it, after H7.txt has already
  // been split and moved; no Split_Split_H7.txt appears, and only the user's file remains in
  // "Working".
  try {
    request.btnSplitHotClick();
    ADD_FAILURE() << "no error";
  } catch (const EHotFileError& e) {
    EXPECT_NE(e.Message().find(users + " is not a HOT file"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(TempDir::Read(users), "the user's own");
  EXPECT_EQ(TempDir::Read(dir.path + "Processd/H7.txt"), HotFile(true));
  EXPECT_FALSE(TempDir::Read(dir.path + "Outbound/Split_H7.txt").empty());
  EXPECT_FALSE(fs::exists(dir.path + "Outbound/Split_Split_H7.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path + "Working"), fs::directory_iterator()), 1);
}

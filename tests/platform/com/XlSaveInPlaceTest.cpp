// A saved workbook replaces the old file as it was: a private one stays private, a symbolic link
// stays a link and the file it points at gets the new workbook.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/com/XlFile.h"

namespace fs = std::filesystem;

TEST(XlSave, TheSavedWorkbookKeepsTheModeAndLinksOfTheOldFile) {
  char tmpl[] = "/tmp/quorvex-xlsave-XXXXXX";
  const std::string dir = std::string(::mkdtemp(tmpl)) + "/";
  TXlSheetData sheet;
  sheet.Name = AnsiToWide("S");
  sheet.CellAt(1, 1).Value = OleVariant("secret");
  const auto saved = [&](const std::string& file) {
    const std::vector<TXlSheetData> back = LoadSpreadsheetML(file);
    return back.size() == 1 && back[0].Cells.size() == 1;
  };

  const std::string privateBook = dir + "private.xml";
  std::ofstream(privateBook) << "old";
  ASSERT_EQ(::chmod(privateBook.c_str(), 0600), 0);
  SaveSpreadsheetML(privateBook, {&sheet});
  EXPECT_TRUE(saved(privateBook));
  EXPECT_EQ(fs::status(privateBook).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  fs::create_directory(dir + "books");
  const std::string target = dir + "books/real.xml";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_symlink("books/real.xml", dir + "link.xml");
  SaveSpreadsheetML(dir + "link.xml", {&sheet});
  EXPECT_TRUE(fs::is_symlink(dir + "link.xml"));
  EXPECT_TRUE(saved(target));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Nothing but the files themselves is left in either folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir + "books"), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

// The upload gate: its values, RunUpload's shortcut for a song already on the
// site, and the upload dialog against a real upload route on loopback (the
// fields in order, file bytes, the cookie header, the reply as the new song
// id; a refused reply, a dead address and a cancel end in their message box).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "TestUploadWindow.h"
#include "UploadSite.h"
#include "export/GateLoader.h"
#include "gate/CUpload.h"
#include "gate/CUploadDlg.h"

namespace gate_test {
namespace {

using gate::CUpload;

// RIFFBOX_BINARY_DIR is a compile-time definition; the built gate libraries sit in its bin folder.
std::string BinFolder() { return std::string(RIFFBOX_BINARY_DIR) + "/bin"; }

TEST(CUploadTest, ValuesKeepTheirPlaceAndKindWhenReplaced) {
  CUpload upload;
  EXPECT_TRUE(upload.Init());
  EXPECT_TRUE(upload.SetText(gate::kTextValue, "title", "First"));
  // A number is stored as text, so "slot" reads back as "-7".
  upload.SetNumber(gate::kTextValue, "slot", -7);
  EXPECT_TRUE(upload.SetText(gate::kFileValue, "exportfile", "/tmp/a"));
  // Setting an existing name replaces only its value; the kind given here is ignored and the first
  // kind is kept.
  EXPECT_TRUE(upload.SetText(gate::kFileValue, "title", "Second"));  // kind stays text
  // Names are compared case-sensitively, so "Title" becomes a fourth value after title, slot and
  // exportfile.
  EXPECT_TRUE(upload.SetText(gate::kTextValue, "Title", "Other"));   // a name of its own
  ASSERT_EQ(upload.Values().size(), 4u);
  EXPECT_EQ(upload.Values()[0].name, "title");
  EXPECT_EQ(upload.Values()[0].kind, gate::kTextValue);
  EXPECT_EQ(upload.GetValue("title"), "Second");
  EXPECT_EQ(upload.GetValue("slot"), "-7");
  EXPECT_EQ(upload.GetValue("Title"), "Other");
  // An unknown name reads as an empty string, not as an error.
  EXPECT_EQ(upload.GetValue("missing"), "");
  EXPECT_TRUE(upload.Prepare());
}

TEST(CUploadTest, ASongAlreadyOnTheSiteIsNotUploadedAgain) {
  platform::EventLoop loop;
  TestUploadWindow window(loop);
  CUpload upload;
  // A nonempty songid other than "0" marks the song as already on the site, so RunUpload returns
  // true without opening the dialog.
  upload.SetText(gate::kTextValue, "songid", "17");
  EXPECT_TRUE(upload.RunUpload(&window));
  EXPECT_TRUE(window.shown.empty()) << "no dialog";
  EXPECT_EQ(upload.GetValue("songid"), "17");
}

class UploadDialogTest : public ::testing::Test {
 protected:
  // A gate as the control fills it, uploading `file`.
  void Fill(gate::UploadCustomBase& upload, const std::string& songId) {
    // The order set here is the field order the site must receive, checked against FieldNames
    // below.
    upload.SetText(gate::kTextValue, "tmp_contest_id", "");
    upload.SetText(gate::kFileValue, "exportfile", file);
    upload.SetText(gate::kTextValue, "user_seq", "42");
    upload.SetNumber(gate::kTextValue, "slot", 3);
    upload.SetText(gate::kTextValue, "title", "My Song 노래");
    upload.SetText(gate::kTextValue, "songid", songId);
    // A value of kind 5 is kept by the gate but never sent as a form field.
    upload.SetText(5, "hidden", "never sent");
    upload.SetText(gate::kTextValue, "worktitle", "Work");
    // cookies goes out as the request's Cookie header, not as a field.
    upload.SetText(gate::kTextValue, "cookies", "WEBSESSION=abc; lang=en");
    // uploadurl is set last, and UploadSite counts a body as whole only when this is its last
    // field.
    upload.SetText(gate::kTextValue, "uploadurl", site.UploadUrl());
  }
  void WriteFile(std::size_t bytes) {
    std::string data(bytes, '\0');
    // Bytes follow i*7+3 wrapped to a char, so any dropped or reordered piece changes the content
    // the site compares.
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(i * 7 + 3);
    std::ofstream(file, std::ios::binary) << data;
  }

  testing_support::TempDir dir;
  std::string file = dir.File("song.mp3");
  UploadSite site;
  platform::EventLoop loop;
  TestUploadWindow window{loop};
};

TEST_F(UploadDialogTest, UploadsTheValuesInOrderAndKeepsTheNewSongId) {
  WriteFile(100000);
  CUpload upload;
  // songid "0" means not yet on the site, so the upload runs.
  Fill(upload, "0");
  ASSERT_TRUE(upload.RunUpload(&window));
  // The site's default reply "4711" becomes the new songid.
  EXPECT_EQ(upload.GetValue("songid"), "4711");
  // The dialog was shown once, recorded as step|title|body: step "3/3", the worktitle as title and
  // an empty body.
  EXPECT_EQ(window.shown, std::vector<std::string>{"3/3|Work|"});
  EXPECT_FALSE(window.open);
  EXPECT_TRUE(window.boxes.empty());
  ASSERT_FALSE(window.progress.empty());
  EXPECT_EQ(window.progress.back(), 100);

  EXPECT_EQ(site.FieldNames(), (std::vector<std::string>{"tmp_contest_id", "exportfile", "user_seq", "slot", "title",
                                                          "songid", "worktitle", "uploadurl"}))
      << "kind 5 and the cookies are no fields";
  const std::vector<ReceivedField> fields = site.Fields();
  const ReceivedField* sent = site.Field(fields, "exportfile");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->filename, file);
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(sent->content == std::string(std::istreambuf_iterator<char>(in), {})) << "the file's bytes";
  EXPECT_EQ(site.Field(fields, "title")->content, "My Song 노래");
  EXPECT_EQ(site.Field(fields, "slot")->content, "3");
  EXPECT_EQ(site.Cookie(), "WEBSESSION=abc; lang=en");
}

TEST_F(UploadDialogTest, FailuresEndInTheirMessageBoxAndPublishNothing) {
  WriteFile(20000);
  struct Case {
    const char* name;
    std::string answer;
    int status;
    bool deadAddress;
    std::string box;
  };
  // The box text is "Transfer Error" followed by the reason: the reply trimmed of spaces and line
  // ends, a 500 reply's body, or a code when no one answers on port 1.
  const std::vector<Case> cases = {
      {"reply that is no id", " abc\r\n", 200, false, "Transfer Errorabc"},
      {"id zero", "0", 200, false, "Transfer Error0"},
      {"refused with a reason", "The song could not be stored.", 500, false,
       "Transfer ErrorThe song could not be stored."},
      {"nobody listening", "", 200, true, "Transfer Error(Code : 1-1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site.Answer(c.answer, c.status);
    // Boxes are cleared per case so each case must end in exactly one box.
    window.boxes.clear();
    CUpload upload;
    // songid starts empty and must still be empty after the failure.
    Fill(upload, "");
    if (c.deadAddress) upload.SetText(gate::kTextValue, "uploadurl", "http://127.0.0.1:1/procfile/UploadUserSong.php");
    EXPECT_FALSE(upload.RunUpload(&window));
    EXPECT_EQ(window.boxes, std::vector<std::string>{c.box});
    EXPECT_EQ(upload.GetValue("songid"), "");
    EXPECT_FALSE(window.open);
  }
}

TEST_F(UploadDialogTest, CancelHalfWayStopsTheUpload) {
  // 4 << 20 is 4 MiB, large enough that progress is reported many times before the end, so a
  // cancel at 1 % lands mid-upload.
  WriteFile(4 << 20);
  window.cancelAtPercent = 1;
  CUpload upload;
  Fill(upload, "0");
  EXPECT_FALSE(upload.RunUpload(&window));
  EXPECT_EQ(window.boxes, std::vector<std::string>{"Transfer canceled"});
  EXPECT_LT(window.progress.back(), 100);
  // A cut-off body never reaches its uploadurl field, so the site does not count it.
  EXPECT_EQ(site.Uploads(), 0) << "the site got no song";
  EXPECT_EQ(upload.GetValue("songid"), "0");
}

TEST(GateLoaderTest, LoadsEachEditionsGateByItsExportedName) {
  exporting::GateLoader loader;
  // Each edition's gate library is loaded from the bin folder by its site code.
  for (const char* site : {"QLN", "QLNENG"}) {
    SCOPED_TRACE(site);
    gate::UploadCustomBase* gate = loader.LoadGate(BinFolder(), site);
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->Init());
    EXPECT_TRUE(gate->SetText(gate::kTextValue, "songid", "9"));
    EXPECT_EQ(gate->GetValue("songid"), "9");
    EXPECT_TRUE(gate->Prepare());
  }
  // FreeGate unloads the last gate and leaves Gate() null.
  loader.FreeGate();
  EXPECT_EQ(loader.Gate(), nullptr);
}

TEST(GateLoaderTest, AMissingLibraryOrFactoryGivesNoGate) {
  testing_support::TempDir dir;
  // A library without CreateGate under a gate's name.
  std::filesystem::copy_file(BinFolder() + "/libPebbleUtilzU.so", dir.File("GateNONE.so"));
  exporting::GateLoader loader;
  std::string error;
  // The temporary folder has no library for QLN, so loading fails and sets an error.
  EXPECT_EQ(loader.LoadGate(dir.path(), "QLN", &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(loader.LoadGate(dir.path(), "NONE", &error), nullptr);
  // The error names the factory symbol that the library lacks.
  EXPECT_NE(error.find("_Z10CreateGatev"), std::string::npos) << error;
  // A site name with path parts is refused even though this path would reach the real QLN library.
  EXPECT_EQ(loader.LoadGate(BinFolder(), "../bin/GateQLN", &error), nullptr) << "a site name names no path";
}

}  // namespace
}  // namespace gate_test

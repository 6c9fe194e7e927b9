/*
 * Tests the song slot routes: saving, listing, loading and deleting 20 slots per account. These
 * are reached through Gateway.php modes keyed by an app session, or through the /msgs routes keyed
 * by user_seq. Fixture tests add accounts, log them in, then drive the routes with the program's
 * multipart client or url-encoded gateway forms. They check "1"/"0" replies, empty bodies or the
 * stored bytes. Records splits list replies for these checks, and the last test calls
 * ParseMultipart directly.
 */
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "server/ListText.h"
#include "server/RequestForm.h"

namespace server_testing {
namespace {

using SlotRoutesTest = AccountTest;

// Splits a list reply into records of fields. A field ends at kFieldSeparator and a record at
// kRecordSeparator, so any text after the last record separator is dropped.
std::vector<std::vector<std::string>> Records(const std::string& list) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> fields;
  std::string field;
  for (const char c : list) {
    if (c == server::kFieldSeparator) {
      fields.push_back(field);
      field.clear();
    } else if (c == server::kRecordSeparator) {
      records.push_back(fields);
      fields.clear();
    } else {
      field += c;
    }
  }
  return records;
}

class SlotUpload : public SlotRoutesTest {
 protected:
  // Posts the song the way the save dialog does (site area "0").
  std::string SaveKorean(const std::string& session, int slot, const std::string& title, const std::string& bytes) {
    // The client sends the song as a file field, so the bytes go to a file first. The method
    // returns the reply body, or "(failed)" when the post itself does not go through, which the
    // size test relies on.
    const auto file = std::filesystem::path(root_.path()) / "upload.rbw";
    WriteFile(file, bytes);
    services::GenericHTTPClient client;
    // AddTextField takes the value first and the field name second.
    client.AddTextField("SAVE_SLOT", "MODE");
    client.AddTextField(session, "APP_SESSION_ID");
    client.AddTextField(title, "SLOT_TITLE");
    client.AddNumberField("SLOT_NUM", slot);
    client.AddTextField("185", "SLOT_PLAYTIME");
    client.AddFileField(file.string(), "data");
    if (!client.Post(ServiceUrl("/Gateway.php"))) return "(failed)";
    return client.Reply();
  }
};

TEST_F(SlotUpload, KoreanSaveListLoadAndDeleteThroughTheProgramsClients) {
  const int64_t seq = AddAccount("alice", "pw");
  const std::string session = LoggedInSession("alice", "pw");
  // The song holds CRLF and text resembling a multipart boundary line, so the upload must be split
  // on the real delimiter only.
  const std::string song = PatternBytes(5000, 7) + "\r\n----MULTI-PARTS-FORM-DATA-BOUNDARY" + PatternBytes(100, 8);

  EXPECT_EQ(SaveKorean(session, 3, "My song", song), "1");

  const auto records = Records(Gateway("MODE=SLOT_LIST&APP_SESSION_ID=" + session));
  // The list always has 20 records, one per slot, whether filled or not.
  ASSERT_EQ(records.size(), 20u);
  // Slot 3 is record index 2. A playtime of 185 seconds shows as 3:05, and the date is SlotDate of
  // the fixture clock.
  EXPECT_EQ(records[2], (std::vector<std::string>{"My song", server::SlotDate(now_), "3", "3:05"}));
  // An empty slot shows the label for that session's language, with empty date and playtime
  // fields.
  EXPECT_EQ(records[0], (std::vector<std::string>{"(비어있음)", "", "1", ""}));
  EXPECT_EQ(records[19][2], "20");

  // LOAD_SLOT returns the stored bytes unchanged.
  const auto loaded =
      services::ServiceRequestBytes(context_, "127.0.0.1/Gateway.php?MODE=LOAD_SLOT&APP_SESSION_ID=" + session +
                                                  "&SLOT_NUM=3", 10);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, song);

  // The user_seq form of the other site areas reaches the same slots.
  const auto bySeq = services::ServiceRequestBytes(
      context_, "/msgs/LoadSlot_byseq.qln?user_seq=" + std::to_string(seq) + "&slot=3&language=2", 10);
  ASSERT_TRUE(bySeq);
  EXPECT_EQ(*bySeq, song);

  EXPECT_EQ(Gateway("MODE=DELETE_SLOT&APP_SESSION_ID=" + session + "&SLOT_NUM=3"), "1");
  // Deleting a slot that is already empty answers 0.
  EXPECT_EQ(Gateway("MODE=DELETE_SLOT&APP_SESSION_ID=" + session + "&SLOT_NUM=3"), "0");
  EXPECT_EQ(Records(Gateway("MODE=SLOT_LIST&APP_SESSION_ID=" + session))[2][0], "(비어있음)");
}

TEST_F(SlotRoutesTest, EnglishSaveCarriesTheEscapedSongTextAndLoadsItBackEscaped) {
  AddAccount("bob", "pw");
  const std::string session = LoggedInSession("bob", "pw", "ENG");
  // Text with &, +, % and non-ASCII bytes, over 9000 bytes long, is sent percent-encoded in the
  // DATA field of a url-encoded form.
  const std::string text = "[HEADER]\r\ntitle=Rock & Roll + 100% \xed\x95\x9c\r\n" + std::string(9000, 'x');
  EXPECT_EQ(Gateway("MODE=SAVE_SLOT&APP_SESSION_ID=" + session + "&SLOT_TITLE=" + server::PercentEncode("A&B") +
                    "&SLOT_NUM=20&SLOT_PLAYTIME=61&DATA=" + server::PercentEncode(text)),
            "1");
  const auto records = Records(Gateway("MODE=SLOT_LIST&APP_SESSION_ID=" + session));
  ASSERT_EQ(records.size(), 20u);
  EXPECT_EQ(records[19][0], "A&B");
  // A playtime of 61 seconds shows as 1:01.
  EXPECT_EQ(records[19][3], "1:01");
  EXPECT_EQ(records[0][0], "(empty)");
  const std::string loaded = Gateway("MODE=LOAD_SLOT&APP_SESSION_ID=" + session + "&SLOT_NUM=20");
  // An English session gets the song back still percent-encoded, so it is decoded before
  // comparing.
  EXPECT_EQ(server::PercentDecode(loaded, false), text);
}

TEST_F(SlotUpload, EveryRequestIsCheckedAgainstTheSessionsOwner) {
  const int64_t aliceSeq = AddAccount("alice", "pw");
  AddAccount("mallory", "pw");
  const std::string alice = LoggedInSession("alice", "pw");
  const std::string mallory = LoggedInSession("mallory", "pw");
  const std::string anonymous = StartSession();
  ASSERT_EQ(SaveKorean(alice, 1, "Mine", PatternBytes(300, 1)), "1");

  // Another user's session sees only its own (empty) slot 1.
  EXPECT_EQ(Gateway("MODE=LOAD_SLOT&APP_SESSION_ID=" + mallory + "&SLOT_NUM=1"), "");
  EXPECT_EQ(Gateway("MODE=DELETE_SLOT&APP_SESSION_ID=" + mallory + "&SLOT_NUM=1"), "0");
  // A session that never logged in, an empty id and an id containing quotes all get empty lists
  // and empty loads, and 0 for delete and save.
  for (const std::string& session : {anonymous, std::string(), std::string("1' OR '1'='1")}) {
    EXPECT_EQ(Gateway("MODE=SLOT_LIST&APP_SESSION_ID=" + session), "");
    EXPECT_EQ(Gateway("MODE=LOAD_SLOT&APP_SESSION_ID=" + session + "&SLOT_NUM=1"), "");
    EXPECT_EQ(Gateway("MODE=DELETE_SLOT&APP_SESSION_ID=" + session + "&SLOT_NUM=1"), "0");
    EXPECT_EQ(SaveKorean(session, 2, "Theirs", PatternBytes(300, 2)), "0");
  }
  // user_seq paths need a live session of that user from the same address.
  now_ += 13 * 3600;
  EXPECT_EQ(Request("/msgs/SlotList2.qln?user_seq=" + std::to_string(aliceSeq) + "&language=0"), "");
  EXPECT_EQ(Gateway("MODE=LOAD_SLOT&APP_SESSION_ID=" + alice + "&SLOT_NUM=1"), "");
}

TEST_F(SlotUpload, BadSlotNumbersTitlesAndSizesAreRefused) {
  AddAccount("alice", "pw");
  const std::string session = LoggedInSession("alice", "pw");
  // Zero, 21, a negative number, a number with trailing text and an empty value are each refused.
  for (const char* slot : {"0", "21", "-1", "1%3BDROP", ""}) {
    EXPECT_EQ(Gateway(std::string("MODE=SAVE_SLOT&APP_SESSION_ID=") + session + "&SLOT_TITLE=t&SLOT_NUM=" + slot +
                      "&SLOT_PLAYTIME=1&DATA=x"),
              "0")
        << slot;
  }
  // An empty title is refused.
  EXPECT_EQ(SaveKorean(session, 1, "", PatternBytes(300, 1)), "0");
  // 70 KiB is refused before any reply comes back, so SaveKorean returns "(failed)" rather than
  // "0".
  EXPECT_EQ(SaveKorean(session, 1, "Too big", PatternBytes(70 * 1024, 1)), "(failed)");
  // Nothing was stored by any of them.
  EXPECT_TRUE(service().accounts().ListSlots(service().accounts().FindAccountById("alice")->userSeq).empty());
}

TEST_F(SlotUpload, SaveByUserSeqAcceptsTheProgramsMultipartForm) {
  const int64_t seq = AddAccount("alice", "pw");
  // The login gives this user a live session from this address, which the user_seq save requires.
  LoggedInSession("alice", "pw");
  const auto file = std::filesystem::path(root_.path()) / "song.rbw";
  const std::string song = PatternBytes(2000, 9);
  WriteFile(file, song);
  services::GenericHTTPClient client;
  client.AddTextField("2", "language");
  client.AddTextField("Title", "title");
  client.AddTextField(std::to_string(seq), "user_seq");
  // This route uses lower-case field names, and the slot goes in as a number field.
  client.AddNumberField("slot", 5);
  client.AddTextField("42", "musiclength");
  client.AddFileField(file.string(), "data");
  ASSERT_TRUE(client.Post(ServiceUrl("/msgs/SaveSlot_byseq.qln")));
  EXPECT_EQ(client.Reply(), "1");
  EXPECT_EQ(service().accounts().LoadSlot(seq, 5)->bytes, song);

  // A user without a session from here cannot be written for.
  const int64_t other = AddAccount("bob", "pw");
  client.ClearFields();
  client.AddTextField(std::to_string(other), "user_seq");
  client.AddNumberField("slot", 5);
  client.AddTextField("Title", "title");
  client.AddFileField(file.string(), "data");
  ASSERT_TRUE(client.Post(ServiceUrl("/msgs/SaveSlot_byseq.qln")));
  EXPECT_EQ(client.Reply(), "0");
}

TEST(MultipartBody, AcceptsTheProgramsEndingAndRefusesMalformedBodies) {
  // A two-part body with boundary B. The file part contains a line starting with --B that is not a
  // delimiter, so the parser must match only the full delimiter.
  const std::string part = "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue\r\n"
                           "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"C:\\x\\s.rbw\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\nbin\r\n--B-not-the-end\r\n";
  struct Case {
    std::string body;
    bool ok;
  };
  // Accepted endings are --B-- followed by a bare CR, a CRLF or nothing. Refused are trailing
  // epilogue text, a missing close, a part without Content-Disposition, a preamble and an empty
  // body.
  const Case cases[] = {
      {part + "--B--\r", true},
      {part + "--B--\r\n", true},
      {part + "--B--", true},
      {part + "--B--\r\nepilogue", false},
      {part, false},
      {"--B\r\nContent-Type: text/plain\r\n\r\nx\r\n--B--\r", false},
      {"preamble" + part + "--B--\r", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const auto parsed = server::ParseMultipart(c.body, "B");
    EXPECT_EQ(parsed.has_value(), c.ok) << c.body;
    // Fields are checked only for bodies that are meant to parse.
    if (!parsed || !c.ok) continue;
    EXPECT_EQ(parsed->fields.at("a"), "value");
    EXPECT_EQ(parsed->files.at("f").content, "bin\r\n--B-not-the-end");
    EXPECT_EQ(parsed->files.at("f").fileName, "C:\\x\\s.rbw");
  }
}

}  // namespace
}  // namespace server_testing

/*
 * Checks both directions of the bridge to the Flash movie. CFlashCall builds an invoke request
 * from chained arguments, sends it through a view and decodes the answer into texts. CFlashReply
 * writes a number, string, raw or table answer back through the view. RecordingView keeps each
 * sent invoke in calls and each answer in returns, and gives back its answer field. TraceCapture
 * collects the trace lines written while it lives. ParseInvoke and ParseAnswer decode the sent XML
 * on the movie's side, so the tests can prove round trips.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeTestDoubles.h"
#include "bridge/CFlashCall.h"
#include "bridge/CFlashReply.h"
#include "bridge/CFlashRequest.h"
#include "bridge/FlashValues.h"

namespace {

using bridge_test::RecordingView;
using bridge_test::TraceCapture;
using Texts = std::vector<std::string>;

// Arguments keep the order of the chained Add calls, and each is tagged by its kind: numbers as
// number and texts as string.
TEST(CFlashCall, SendsOneInvokeWithTheArgumentsInOrderAndDecodesTheAnswer) {
  RecordingView view;
  view.answer = "<string>ok</string>";
  CFlashCall call(&view, "Flash_SetCurrentPos");
  call.AddNumber(1200).AddNumber(-3).AddString("part");
  EXPECT_EQ(call.Invoke(), Texts{"ok"});
  ASSERT_EQ(view.calls.size(), 1u);
  EXPECT_EQ(view.calls[0],
            "<invoke name=\"Flash_SetCurrentPos\" returntype=\"String\"><arguments><number>1200</number>"
            "<number>-3</number><string>part</string></arguments></invoke>");
}

// The title holds every XML special character plus a closing and an opening string tag. Reading
// the sent invoke back must give exactly one argument equal to the title, so the escaping keeps
// the injected tags from splitting it in two.
TEST(CFlashCall, EscapesUserTextsAndTheMovieGetsThemBackUnchanged) {
  RecordingView view;
  const std::string title = "Rock & <Roll> \"live\" it's </string><string>injected";
  CFlashCall(&view, "Flash_SetTitleText").AddString(title).Invoke();
  ASSERT_EQ(view.calls.size(), 1u);
  CFlashRequest seenByMovie;
  ASSERT_TRUE(ParseInvoke(view.calls[0], seenByMovie));
  EXPECT_EQ(seenByMovie.name, "Flash_SetTitleText");
  EXPECT_EQ(seenByMovie.args, Texts{title});
}

TEST(CFlashCall, AnswersThatCarryNothingYieldNoResults) {
  RecordingView view;
  // Empty text, the undefined and null markers, and XML cut off inside a tag all decode to no
  // results, not to one empty string.
  for (const char* answer : {"", "<undefined/>", "<null/>", "garbage <"}) {
    view.answer = answer;
    EXPECT_TRUE(CFlashCall(&view, "Flash_NULL").Invoke().empty()) << answer;
  }
}

TEST(CFlashCall, IsNotMadeWithoutAViewOrAName) {
  RecordingView view;
  // A null view and an empty name each make Invoke return nothing, and the view records no call
  // for either.
  EXPECT_TRUE(CFlashCall(nullptr, "Flash_Clear").AddNumber(1).Invoke().empty());
  EXPECT_TRUE(CFlashCall(&view, "").AddNumber(1).Invoke().empty());
  EXPECT_TRUE(view.calls.empty());
}

TEST(CFlashCall, AFailedCallIsTracedExceptTheCpuUsagePush) {
  TraceCapture trace;
  RecordingView view;
  // With no answer the call counts as failed, and the one trace line quotes the whole invoke that
  // was sent.
  view.answer = std::nullopt;
  EXPECT_TRUE(CFlashCall(&view, "Flash_Missing").AddString("a").Invoke().empty());
  ASSERT_EQ(trace.Lines().size(), 1u);
  EXPECT_EQ(trace.Lines()[0].level, 1);
  EXPECT_EQ(trace.Lines()[0].colour, 10526880u);
  EXPECT_FALSE(trace.Lines()[0].emphasis);
  EXPECT_EQ(trace.Lines()[0].text,
            "플래쉬에서 지원안함(구현/노출필요) 또는 플래쉬 함수내부 오류 : " + view.calls[0]);

  // Flash_CPUUsage failing the same way adds no trace line, though the call is still sent to the
  // view.
  CFlashCall(&view, "Flash_CPUUsage").AddNumber(5).AddNumber(12).Invoke();
  EXPECT_EQ(view.calls.size(), 2u);
  EXPECT_EQ(trace.Lines().size(), 1u);
}

TEST(CFlashReply, SendsNumbersAndEscapedStrings) {
  RecordingView view;
  CFlashReply(&view).ReturnNumber(-12);
  CFlashReply(&view).ReturnString("a<b>&c");
  // ReturnRaw passes its text through unchanged, while ReturnString escapes less-than,
  // greater-than and ampersand.
  CFlashReply(&view).ReturnRaw("<string>already xml</string>");
  EXPECT_EQ(view.returns, (Texts{"<number>-12</number>", "<string>a&lt;b&gt;&amp;c</string>",
                                 "<string>already xml</string>"}));
}

TEST(CFlashReply, TableRowsDropEmptyLaterColumnsAndAnEmptyTableIsAnEmptyArray) {
  RecordingView view;
  CFlashReply table(&view);
  // Empty cells after the first are dropped and the kept cells are renumbered from 0, so c gets id
  // 1. An empty first cell is kept, as the second row shows.
  table.AddRow({"a", "", "c"});
  table.AddRow({"", "x"});
  table.AddRow({"1&2"});
  table.ReturnTable();
  // ReturnTable empties the rows after sending, so the same reply object starts the next table
  // from nothing.
  EXPECT_EQ(table.rowCount(), 0u);
  CFlashReply(&view).ReturnTable();
  ASSERT_EQ(view.returns.size(), 2u);
  EXPECT_EQ(
      view.returns[0],
      "<array>"
      "<property id=\"0\"><array><property id=\"0\"><string>a</string></property>"
      "<property id=\"1\"><string>c</string></property></array></property>"
      "<property id=\"1\"><array><property id=\"0\"><string></string></property>"
      "<property id=\"1\"><string>x</string></property></array></property>"
      "<property id=\"2\"><array><property id=\"0\"><string>1&amp;2</string></property></array></property>"
      "</array>");
  // With no rows the answer is still an array, only an empty one.
  EXPECT_EQ(view.returns[1], "<array></array>");
  // The movie's decoder reads the cells back in row order.
  std::vector<std::string> cells;
  ASSERT_TRUE(ParseAnswer(view.returns[0], cells));
  EXPECT_EQ(cells, (Texts{"a", "c", "", "x", "1&2"}));
}

TEST(CFlashReply, LogsWhenAskedAndAlwaysForRawAndTables) {
  TraceCapture trace;
  RecordingView view;
  // Numbers, and strings not asked to be logged, write no trace line.
  CFlashReply(&view).ReturnNumber(5);
  CFlashReply(&view).ReturnString("quiet");
  EXPECT_TRUE(trace.Lines().empty());

  CFlashReply(&view).ReturnString("x<y", ReplyLogging::kLogged);
  CFlashReply table(&view);
  table.AddRow({"r0", "", "c2"});
  table.AddRow({"r1"});
  table.ReturnTable();
  CFlashReply(&view).ReturnRaw("<number>1</number>");

  std::vector<std::string> texts;
  for (const auto& line : trace.Lines()) texts.push_back(std::to_string(line.level) + ":" + line.text);
  // Each logged answer writes a header at level 2 and then its value at level 3, unescaped. A
  // table writes one value line per row with its kept cells joined by commas, so the empty middle
  // cell of r0 leaves r0,c2.
  EXPECT_EQ(texts,
            (Texts{"2:리턴값", "3:x<y", "2:리턴값", "3:r0,c2", "3:r1", "2:리턴값", "3:<number>1</number>"}));
  EXPECT_EQ(trace.Lines()[0].colour, 16737380u);
  EXPECT_EQ(trace.Lines()[1].colour, 8348772u);
}

TEST(CFlashReply, WithoutAViewNothingIsSentOrLogged) {
  TraceCapture trace;
  // With a null view the reply neither sends nor logs, even for a table or for a string asked to
  // be logged.
  CFlashReply reply(nullptr);
  reply.AddRow({"a"});
  reply.ReturnTable();
  reply.ReturnString("s", ReplyLogging::kLogged);
  EXPECT_TRUE(trace.Lines().empty());
}

}  // namespace

namespace bridge {
namespace {

TEST(FlashValues, ColoursAreSentRedFirstAndFlagsAsTexts) {
  // FormatColour reads its argument as 0x00BBGGRR and writes red, green and blue in that order.
  // 0x00FF8001 has red 01, green 80 and blue FF, giving 0x0180ff, and the top byte is ignored, as
  // 0xFFFFFFFF shows.
  EXPECT_EQ(FormatColour(0x00FF8001), "0x0180ff");  // COLORREF 0x00BBGGRR
  EXPECT_EQ(FormatColour(0), "0x000000");
  EXPECT_EQ(FormatColour(0xFFFFFFFF), "0xffffff");
  EXPECT_STREQ(FlagText(true), "TRUE");
  EXPECT_STREQ(FlagText(false), "FALSE");
}

}  // namespace
}  // namespace bridge

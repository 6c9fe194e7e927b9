/*
 * Checks the trace helpers. TraceHandlerName writes a handler's name without its class at level 0,
 * coloured by whether the name starts with App_ or Flash_. TraceArgument writes label ==> value at
 * the level it is given, in the detail colour, with the value unescaped. Before any TraceCapture
 * exists, tracing is off and a write leaves nothing.
 */
#include <gtest/gtest.h>

#include "BridgeTestDoubles.h"
#include "bridge/FlashTrace.h"

namespace bridge {
namespace {

TEST(FlashTrace, HandlerNamesAndArgumentsFollowTheTraceConvention) {
  bridge_test::TraceCapture trace;
  TraceHandlerName("CFlashUI_Track::App_GetTimbreItemList");
  TraceHandlerName("CFlashUI_Part::Flash_SetPart");
  TraceArgument(1, "트랙인덱스", 3);
  TraceArgument(2, "제목", "a<b");
  const auto lines = trace.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "App_GetTimbreItemList");
  EXPECT_EQ(lines[0].level, 0);
  EXPECT_EQ(lines[0].colour, kTraceColourCommand);
  EXPECT_EQ(lines[1].text, "Flash_SetPart");
  EXPECT_EQ(lines[1].colour, kTraceColourPush);
  EXPECT_EQ(lines[2].text, "트랙인덱스 ==> 3");
  EXPECT_EQ(lines[2].level, 1);
  EXPECT_EQ(lines[2].colour, kTraceColourDetail);
  EXPECT_EQ(lines[3].text, "제목 ==> a<b");
  EXPECT_EQ(lines[3].level, 2);
}

TEST(FlashTrace, NothingIsWrittenWhileTracingIsOff) {
  ASSERT_FALSE(IsTraceOn());
  TraceHandlerName("CFlashUI_Etc::App_WriteLog");  // must simply return
  bridge_test::TraceCapture trace;
  EXPECT_TRUE(trace.Lines().empty());
}

}  // namespace
}  // namespace bridge

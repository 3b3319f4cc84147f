#include "engine/worldfile/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/worldfile/file_source.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/token_source.h"
#include "tests/support/archive_writer.h"
#include "tests/worldfile/token_capture.h"

namespace vxe::testing {
namespace {

// parParse over a stream: its result, and the context afterwards.
struct ParseOutcome {
  int32_t result;
  int32_t errors;
  bool valueRestored;
};

ParseOutcome ParseText(const std::string& text) {
  ParserContext* context = parCreateContext(nullptr, nullptr);
  context->tokenValue.w[0].i = 12345;
  FileSource* source = parOpenStreamSource(StreamOf(ToBytes(text)), "p.wld");
  TokenSource* tokens = parCreateTokenSource(context, source);
  ParseOutcome outcome{parParse(context, tokens), context->errorCount,
                       context->tokenValue.w[0].i == 12345};
  parDestroyTokenSource(tokens);
  parCloseSource(source);
  parFreeSource(source);
  parDestroyContext(context);
  return outcome;
}

TEST(Parser, ResultTellsWhetherTheWholeInputWasAccepted) {
  // An empty included file stands in for a statement with no effect.
  ScratchFile empty(ToBytes(""), ".wld");
  const std::string include = "INCLUDE \"" + std::string(empty.path()) + "\"\n";
  TakeMessages();
  struct Case {
    std::string text;
    int32_t result;
    int32_t errors;
  };
  const Case cases[] = {
      {"ZOTWORLD w " + include + include + "ENDWORLD w", 0, 0},
      {"", 1, 1},                                // a file needs one statement
      {include + "ENDWORLD", 1, 1},              // ends inside the frame
      {include + "ZOTWORLD w", 1, 1},            // frame parts in their order only
      {include + "\"x", 1, 2},                   // scanner error, then the syntax error
      {include + std::string(1500, 'n'), 0, 1},  // the scanner gave up: end of input
  };
  for (const Case& c : cases) {
    ParseOutcome o = ParseText(c.text);
    EXPECT_EQ(o.result, c.result) << c.text.substr(0, 40);
    EXPECT_EQ(o.errors, c.errors) << c.text.substr(0, 40);
    EXPECT_TRUE(o.valueRestored) << c.text.substr(0, 40);
    EXPECT_EQ(TakeMessages().size(), static_cast<size_t>(c.errors));
  }
}

}  // namespace
}  // namespace vxe::testing

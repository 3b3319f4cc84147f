// The parser engine: runs the world language (world_grammar.y) over the
// tokens of a token source, the statements' actions building the objects of
// the context's world as each statement is recognised.
#pragma once

#include <cstdint>

namespace vxe {

struct ParserContext;
struct TokenSource;

// 0 when the whole input was accepted, 1 when the parse stopped early (after
// a reported syntax error, a failed action or a scanner that gave up). The
// context's error count, not this result, decides whether a load succeeded.
int32_t parParse(ParserContext* context, TokenSource* tokens);

}  // namespace vxe

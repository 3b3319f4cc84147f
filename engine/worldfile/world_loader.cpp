/*
 * Loads a world file into a World. LoadWorld first offers the file to the fragment loader and
 * parses it as world language only on kErrNotFragmentFile, while LoadWorldFromStream parses at
 * once. Both make a parser context, wrap the input in a FileSource and run ParseSource, then free
 * the source and the context.
 */
#include "engine/worldfile/world_loader.h"

#include "engine/core/engine_state.h"
#include "engine/core/types.h"
#include "engine/worldfile/file_source.h"
#include "engine/worldfile/fragment.h"
#include "engine/worldfile/parser.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/token_source.h"

namespace vxe {

namespace {

// Parses an open world-file source; the source is the caller's to close.
int32_t ParseSource(ParserContext* context, FileSource* source) {
  TokenSource* tokens = parCreateTokenSource(context, source);
  if (tokens == nullptr) return kErrGeneral;
  parParse(context, tokens);
  // Read before the token source is destroyed; any reported error, not only a failed parse, turns
  // the result into kErrGeneral.
  int32_t errors = context->errorCount;
  parDestroyTokenSource(tokens);
  // The context is left holding no pointer to the freed token source.
  context->tokenSource = nullptr;
  return errors == 0 ? 0 : kErrGeneral;
}

}  // namespace

int32_t LoadWorld(const char* fileName, World* world, ResourceArchive* archive) {
  if (VXE_NOT_STARTED()) return kErrGeneral;
  int32_t result = LoadFragmentWorld(fileName, world, archive);
  // Any other code, 0 included, is the fragment loader's own result and is returned as it stands.
  if (result != kErrNotFragmentFile) return result;

  ParserContext* context = parCreateContext(world, archive);
  if (context == nullptr) return kErrGeneral;
  FileSource* source = parOpenSource(fileName, archive);
  if (source == nullptr) {
    parError(context, "cannot open world file: %s", fileName);
    parDestroyContext(context);
    return kErrGeneral;
  }
  result = ParseSource(context, source);
  parCloseSource(source);
  parFreeSource(source);
  parDestroyContext(context);
  return result;
}

int32_t LoadWorldFromStream(std::FILE* stream, World* world, ResourceArchive* archive) {
  if (VXE_NOT_STARTED()) return kErrGeneral;
  ParserContext* context = parCreateContext(world, archive);
  if (context == nullptr) return kErrGeneral;
  FileSource* source = parOpenStreamSource(stream, "(unknown)");
  if (source == nullptr) {
    parError(context, "out of memory");
    parDestroyContext(context);
    return kErrGeneral;
  }
  int32_t result = ParseSource(context, source);
  // The stream stays the caller's: freed, not closed.
  parFreeSource(source);
  parDestroyContext(context);
  return result;
}

}  // namespace vxe

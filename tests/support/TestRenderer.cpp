// Linked into the tests that run with both renderers (tarvex_add_test's BOTH_RENDERERS): CTest runs
// each case a second time with TARVEX_TEST_RENDERER=gles3, and the renderer is selected here, before
// any case starts, so every binding, window and run of the case draws with it.
#include <cstdio>
#include <cstdlib>

#include "engine/Renderer.h"

namespace {

const bool kRendererSelected = [] {
    const char* name = std::getenv("TARVEX_TEST_RENDERER");
    if (!name) return false;
    TRenderer renderer = TRenderer::Gl1;
    if (!ParseRendererName(name, renderer)) {
        // A variant that silently ran the other renderer would pass for the wrong reason.
        std::fprintf(stderr, "TARVEX_TEST_RENDERER: '%s' is not a renderer of this build\n", name);
        std::exit(2);
    }
    SelectRenderer(renderer);
    return true;
}();

}  // namespace

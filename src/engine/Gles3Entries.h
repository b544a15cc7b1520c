#pragma once
// How the Gles3* files hand their entry points to the table filling: each file fills the entries it
// carries out and names them, so the list of names is the layer's contract.
#include <string>
#include <vector>

#include "engine/GLBinding.h"
#include "engine/GLExtensionBinding.h"

namespace gles3 {

struct TEntryFiller {
    std::vector<std::string>* Names;
    template <typename Field, typename Function>
    void operator()(Field& field, const char* name, Function function) {
        field = function;
        Names->push_back(name);
    }
};

#define GL_ENTRY(name) ::GL.name, #name
#define GLU_ENTRY(name) ::GLU.name, #name
#define GLEXT_ENTRY(name) ::GLExt.name, #name

void FillStateEntries(TEntryFiller& fill);
void FillImmediateEntries(TEntryFiller& fill);
void FillDisplayListEntries(TEntryFiller& fill);
void FillTextureEntries(TEntryFiller& fill);
void FillGluEntries(TEntryFiller& fill);
void FillBufferEntries(TEntryFiller& fill);

// With GL_COLOR_MATERIAL on, the current colour becomes the tracked material properties.
void ApplyColourMaterial();

}  // namespace gles3

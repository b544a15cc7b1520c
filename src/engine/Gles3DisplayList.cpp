// Display lists: recorded once, replayed by glCallList. The vertices given between glNewList and
// glEndList go into one buffer of the list's own, uploaded at glEndList; every other call in the
// list is kept as the call itself and made again at replay, so state changes inside a list (a
// material, a texture, blending) act in order with its draws. A colour, normal or texture
// coordinate the list never sets comes from the current value at replay, as in GL.
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "engine/Gles3Entries.h"
#include "engine/Gles3State.h"

namespace gles3 {

bool RecordIntoList(std::function<void()> call) {
    if (!Layer->Compiling || Layer->ReplayDepth > 0) return false;
    Layer->Compiling->OpenDraw = -1;
    Layer->Compiling->Commands.push_back(std::move(call));
    return !Layer->CompileAndExecute;
}

namespace entry {

GLuint APIENTRY GenLists(GLsizei range) {
    if (range <= 0) return 0;
    const GLuint first = Layer->NextListName;
    for (GLsizei i = 0; i < range; ++i) Layer->Lists[first + GLuint(i)];
    Layer->NextListName += GLuint(range);
    return first;
}

GLboolean APIENTRY IsList(GLuint list) { return Layer->Lists.count(list) ? GL_TRUE : GL_FALSE; }

void ReleaseList(TDisplayList& list) {
    if (list.Buffer) ES.glDeleteBuffers(1, &list.Buffer);
    if (list.IndexBuffer) ES.glDeleteBuffers(1, &list.IndexBuffer);
    list = TDisplayList{};
}

void APIENTRY DeleteLists(GLuint list, GLsizei range) {
    for (GLsizei i = 0; i < range; ++i) {
        auto found = Layer->Lists.find(list + GLuint(i));
        if (found == Layer->Lists.end() || &found->second == Layer->Compiling) continue;
        ReleaseList(found->second);
        Layer->Lists.erase(found);
    }
}

void APIENTRY NewList(GLuint list, GLenum mode) {
    if (list == 0 || (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE)) return SetError(GL_INVALID_VALUE);
    if (Layer->Compiling || Layer->InsideBegin) return SetError(GL_INVALID_OPERATION);
    FlushPending();
    TDisplayList& recorded = Layer->Lists[list];
    ReleaseList(recorded);
    Layer->Compiling = &recorded;
    Layer->CompilingName = list;
    Layer->CompileAndExecute = mode == GL_COMPILE_AND_EXECUTE;
    std::fill(Layer->ListHas, Layer->ListHas + 3, false);
    Layer->ListColour = Layer->S.Colour;
    Layer->ListNormal = Layer->S.Normal;
    Layer->ListTexCoord = Layer->S.TexCoord;
}

void APIENTRY EndList() {
    if (!Layer->Compiling || Layer->InsideBegin) return SetError(GL_INVALID_OPERATION);
    TDisplayList& list = *Layer->Compiling;
    Layer->Compiling = nullptr;
    Layer->CompilingName = 0;
    list.OpenDraw = -1;
    if (list.Vertices.empty()) return;
    // Each distinct vertex once, and the draws as elements over them: a mesh's corners are shared
    // by several triangles, and ES then shades each corner once rather than once per triangle.
    std::vector<TVertex> unique;
    std::vector<GLuint> elements;
    std::unordered_map<std::string_view, GLuint> seen;
    seen.reserve(list.Vertices.size());
    for (TListDraw& draw : list.Draws) {
        draw.IndexOffset = elements.size() * sizeof(GLuint);
        draw.LowestIndex = ~GLuint(0);
        draw.HighestIndex = 0;
        for (GLint i = draw.First; i < draw.First + draw.Count; ++i) {
            const TVertex& v = list.Vertices[size_t(i)];
            const std::string_view bytes(reinterpret_cast<const char*>(&v), sizeof v);
            auto [at, added] = seen.emplace(bytes, GLuint(unique.size()));
            if (added) unique.push_back(v);
            elements.push_back(at->second);
            draw.LowestIndex = std::min(draw.LowestIndex, at->second);
            draw.HighestIndex = std::max(draw.HighestIndex, at->second);
        }
    }
    seen.clear();
    ES.glGenBuffers(1, &list.Buffer);
    ES.glBindBuffer(GL_ARRAY_BUFFER, list.Buffer);
    ES.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(unique.size() * sizeof(TVertex)), unique.data(), GL_STATIC_DRAW);
    // The index buffer is bound to the layer's vertex array object, whose element binding every
    // draw sets anyway.
    ES.glBindVertexArray(Layer->VertexArrayObject);
    ES.glGenBuffers(1, &list.IndexBuffer);
    ES.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, list.IndexBuffer);
    ES.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(elements.size() * sizeof(GLuint)), elements.data(),
                    GL_STATIC_DRAW);
    list.Vertices.clear();
    list.Vertices.shrink_to_fit();
}

void APIENTRY CallList(GLuint list) {
    if (RecordIntoList([=] { CallList(list); })) return;
    auto found = Layer->Lists.find(list);
    if (found == Layer->Lists.end() || &found->second == Layer->Compiling) return;
    // GL 1.1 bounds list nesting at 64.
    if (Layer->ReplayDepth >= 64) return;
    ++Layer->ReplayDepth;
    for (const auto& command : found->second.Commands) command();
    --Layer->ReplayDepth;
}

}  // namespace entry

void ReleaseLists() {
    for (auto& [name, list] : Layer->Lists) entry::ReleaseList(list);
    Layer->Lists.clear();
}

void FillDisplayListEntries(TEntryFiller& fill) {
    using namespace entry;
    fill(GL_ENTRY(glGenLists), GenLists);
    fill(GL_ENTRY(glIsList), IsList);
    fill(GL_ENTRY(glDeleteLists), DeleteLists);
    fill(GL_ENTRY(glNewList), NewList);
    fill(GL_ENTRY(glEndList), EndList);
    fill(GL_ENTRY(glCallList), CallList);
}

}  // namespace gles3

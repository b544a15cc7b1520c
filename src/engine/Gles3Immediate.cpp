// Immediate mode and client arrays. glBegin/glEnd vertices are gathered with their current colour,
// normal and texture coordinate into one array and drawn only when something they depend on is
// about to change, so a run of primitives under the same state becomes one buffer draw. Client
// arrays are copied into the same stream buffer for each draw. Quads, strips, fans and polygons
// become triangles here; ES draws triangles, lines and points.
#include <algorithm>
#include <cstring>

#include "engine/Gles3Entries.h"
#include "engine/Gles3State.h"

namespace gles3 {

namespace {

constexpr size_t kStreamStartBytes = size_t(4) << 20;

// The mode ES draws for a GL 1.1 primitive, and the element order that stands for it. Quads split
// as (0,1,2),(0,2,3), the diagonal Mesa's fixed-function path takes: colours lit per vertex are
// interpolated across that diagonal, and the other one shows a different picture.
GLenum ExpandPrimitive(GLenum mode, uint32_t count, std::vector<uint32_t>& order) {
    order.clear();
    switch (mode) {
    case GL_POINTS:
        for (uint32_t i = 0; i < count; ++i) order.push_back(i);
        return GL_POINTS;
    case GL_LINES:
        for (uint32_t i = 0; i + 1 < count; i += 2) order.insert(order.end(), {i, i + 1});
        return GL_LINES;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        for (uint32_t i = 0; i + 1 < count; ++i) order.insert(order.end(), {i, i + 1});
        if (mode == GL_LINE_LOOP && count > 2) order.insert(order.end(), {count - 1, 0});
        return GL_LINES;
    case GL_TRIANGLES:
        for (uint32_t i = 0; i + 2 < count; i += 3) order.insert(order.end(), {i, i + 1, i + 2});
        return GL_TRIANGLES;
    case GL_TRIANGLE_STRIP:
        for (uint32_t i = 0; i + 2 < count; ++i) {
            if (i % 2 == 0)
                order.insert(order.end(), {i, i + 1, i + 2});
            else
                order.insert(order.end(), {i + 1, i, i + 2});
        }
        return GL_TRIANGLES;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        for (uint32_t i = 1; i + 1 < count; ++i) order.insert(order.end(), {0, i, i + 1});
        return GL_TRIANGLES;
    case GL_QUADS:
        for (uint32_t i = 0; i + 3 < count; i += 4) order.insert(order.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
        return GL_TRIANGLES;
    case GL_QUAD_STRIP:
        for (uint32_t i = 0; i + 3 < count; i += 2)
            order.insert(order.end(), {i, i + 1, i + 2, i + 1, i + 3, i + 2});
        return GL_TRIANGLES;
    default: return 0;
    }
}

bool ValidMode(GLenum mode) { return mode <= GL_POLYGON; }

// Counts the times each stream buffer started over or was replaced: what was written in an earlier
// lap may have been written over since.
uint64_t gArrayLap = 0;

size_t GrowBuffer(GLenum target, GLuint buffer, size_t& capacity, size_t& offset, size_t bytes, size_t unit) {
    ES.glBindBuffer(target, buffer);
    offset = (offset + unit - 1) / unit * unit;
    if (offset + bytes > capacity) {
        if (bytes * 2 > capacity) {
            // A larger store, allocated rarely: the draws already made keep the old one.
            capacity = std::max(kStreamStartBytes, bytes * 2);
            ES.glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
        }
        // Otherwise the ring starts over in the same store. Writing where earlier draws read is
        // ordered after them by ES itself; a fresh store each time around would cost an
        // allocation (and on a software renderer, page faults) per lap.
        offset = 0;
        if (target == GL_ARRAY_BUFFER) ++gArrayLap;
    }
    const size_t at = offset;
    offset += bytes;
    return at;
}

void CurrentAttribute(int which, float out[4]) {
    const TAttribState& s = Layer->S;
    if (which == 0) std::memcpy(out, s.Colour.data(), sizeof(float) * 4);
    if (which == 1) {
        out[0] = s.Normal[0], out[1] = s.Normal[1], out[2] = s.Normal[2], out[3] = 0;
    }
    if (which == 2) {
        out[0] = s.TexCoord[0], out[1] = s.TexCoord[1], out[2] = 0, out[3] = 1;
    }
}

TVertex MakeVertex(float x, float y, float z) {
    TVertex v;
    v.Position[0] = x, v.Position[1] = y, v.Position[2] = z;
    const bool listing = Layer->Compiling != nullptr;
    const TAttribState& s = Layer->S;
    const float* normal = listing ? Layer->ListNormal.data() : s.Normal.data();
    const float* texCoord = listing ? Layer->ListTexCoord.data() : s.TexCoord.data();
    const float* colour = listing ? Layer->ListColour.data() : s.Colour.data();
    std::memcpy(v.Normal, normal, sizeof v.Normal);
    std::memcpy(v.TexCoord, texCoord, sizeof v.TexCoord);
    std::memcpy(v.Colour, colour, sizeof v.Colour);
    return v;
}

// Ends a primitive being compiled into a list: its vertices join the list's, and a draw of them
// (or a longer one of the draw before, when nothing came between) is recorded. The values the
// primitive's own glColor/glNormal/glTexCoord calls leave current travel with the draw.
void EndListPrimitive(GLenum mode, const std::vector<TVertex>& vertices) {
    TDisplayList& list = *Layer->Compiling;
    const GLint first = GLint(list.Vertices.size());
    list.Vertices.insert(list.Vertices.end(), vertices.begin(), vertices.end());
    const GLsizei count = GLsizei(vertices.size());
    TVertex last = MakeVertex(0, 0, 0);
    const auto setCurrent = [&](TListDraw& draw) {
        for (int i = 0; i < 3; ++i) draw.SetsCurrent[i] = draw.SetsCurrent[i] || Layer->PrimitiveSets[i];
        if (Layer->PrimitiveSets[0]) std::memcpy(draw.Last.Colour, last.Colour, sizeof last.Colour);
        if (Layer->PrimitiveSets[1]) std::memcpy(draw.Last.Normal, last.Normal, sizeof last.Normal);
        if (Layer->PrimitiveSets[2]) std::memcpy(draw.Last.TexCoord, last.TexCoord, sizeof last.TexCoord);
    };
    if (list.OpenDraw >= 0) {
        TListDraw& open = list.Draws[size_t(list.OpenDraw)];
        if (open.Mode == mode && open.First + open.Count == first &&
            std::equal(open.FromList, open.FromList + 3, Layer->PrimitiveFromList)) {
            open.Count += count;
            setCurrent(open);
            return;
        }
    }
    TListDraw draw{mode, first, count, {}, {}, last};
    std::copy(Layer->PrimitiveFromList, Layer->PrimitiveFromList + 3, draw.FromList);
    setCurrent(draw);
    list.Draws.push_back(draw);
    const size_t index = list.Draws.size() - 1;
    TDisplayList* owner = &list;
    list.Commands.push_back([owner, index] {
        const TListDraw& d = owner->Draws[index];
        FlushPending();
        DrawListElements(*owner, d);
        if (d.SetsCurrent[0]) entry::Color4f(d.Last.Colour[0], d.Last.Colour[1], d.Last.Colour[2], d.Last.Colour[3]);
        if (d.SetsCurrent[1]) entry::Normal3f(d.Last.Normal[0], d.Last.Normal[1], d.Last.Normal[2]);
        if (d.SetsCurrent[2]) entry::TexCoord2f(d.Last.TexCoord[0], d.Last.TexCoord[1]);
    });
    list.OpenDraw = int(index);
}

std::vector<uint32_t> gOrder;
std::vector<TVertex> gExpanded;

}  // namespace

GLint StreamUpload(const TVertex* vertices, size_t count) {
    const size_t bytes = count * sizeof(TVertex);
    const size_t at = GrowBuffer(GL_ARRAY_BUFFER, Layer->StreamBuffer, Layer->StreamCapacity, Layer->StreamOffset,
                                 bytes, sizeof(TVertex));
    ES.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(at), GLsizeiptr(bytes), vertices);
    return GLint(at / sizeof(TVertex));
}

size_t StreamUploadIndices(const void* data, size_t bytes) {
    const size_t at =
        GrowBuffer(GL_ELEMENT_ARRAY_BUFFER, Layer->IndexBuffer, Layer->IndexCapacity, Layer->IndexOffset, bytes, 16);
    ES.glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(at), GLsizeiptr(bytes), data);
    return at;
}

namespace {

// Points the attributes at `buffer` (laid out as TVertex from its start) or sets the constant
// values, changing only what differs from the last draw: a draw then costs ES no revalidation of
// its vertex layout.
void PointAttributes(GLuint buffer, const bool fromBuffer[3]) {
    TLayer& l = *Layer;
    ES.glBindVertexArray(l.VertexArrayObject);
    const GLsizei stride = sizeof(TVertex);
    const auto at = [](size_t member) { return reinterpret_cast<const void*>(member); };
    const GLuint locations[3] = {kColourLocation, kNormalLocation, kTexCoordLocation};
    const size_t members[3] = {offsetof(TVertex, Colour), offsetof(TVertex, Normal), offsetof(TVertex, TexCoord)};
    const GLint sizes[3] = {4, 3, 2};
    const bool newBuffer = l.AttribBuffer != buffer;
    if (newBuffer) {
        ES.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        ES.glVertexAttribPointer(kPositionLocation, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(TVertex, Position)));
        ES.glEnableVertexAttribArray(kPositionLocation);
        l.AttribBuffer = buffer;
    }
    for (int i = 0; i < 3; ++i) {
        if (fromBuffer[i]) {
            if (!l.AttribOn[i]) ES.glEnableVertexAttribArray(locations[i]);
            if (!l.AttribOn[i] || newBuffer || l.AttribPointerBuffer[i] != buffer) {
                ES.glBindBuffer(GL_ARRAY_BUFFER, buffer);
                ES.glVertexAttribPointer(locations[i], sizes[i], GL_FLOAT, GL_FALSE, stride, at(members[i]));
                l.AttribPointerBuffer[i] = buffer;
            }
            l.AttribOn[i] = true;
        } else {
            if (l.AttribOn[i]) ES.glDisableVertexAttribArray(locations[i]);
            l.AttribOn[i] = false;
            float value[4];
            CurrentAttribute(i, value);
            if (!l.ConstantKnown[i] || std::memcmp(value, l.Constant[i], sizeof value) != 0) {
                ES.glVertexAttrib4f(locations[i], value[0], value[1], value[2], value[3]);
                std::memcpy(l.Constant[i], value, sizeof value);
                l.ConstantKnown[i] = true;
            }
        }
    }
}

}  // namespace

void DrawVertexBuffer(GLuint buffer, GLenum mode, GLint first, GLsizei count, const bool fromBuffer[3],
                      bool sameColour) {
    if (count <= 0) return;
    PrepareProgram(sameColour || !fromBuffer[0]);
    PointAttributes(buffer, fromBuffer);
    ES.glDrawArrays(mode, first, count);
}

void DrawListElements(const TDisplayList& list, const TListDraw& draw) {
    if (draw.Count <= 0 || !list.Buffer) return;
    PrepareProgram(!draw.FromList[0]);
    PointAttributes(list.Buffer, draw.FromList);
    ES.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, list.IndexBuffer);
    ES.glDrawRangeElements(draw.Mode, draw.LowestIndex, draw.HighestIndex, draw.Count, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(draw.IndexOffset));
}

void FlushPending() {
    if (!Layer || Layer->Pending.empty()) return;
    std::vector<TVertex>& pending = Layer->Pending;
    const GLint first = StreamUpload(pending.data(), pending.size());
    static const bool kAll[3] = {true, true, true};
    const GLsizei count = GLsizei(pending.size());
    const float* colour = pending.front().Colour;
    const bool sameColour = std::all_of(pending.begin() + 1, pending.end(), [colour](const TVertex& v) {
        return std::memcmp(v.Colour, colour, sizeof v.Colour) == 0;
    });
    pending.clear();
    DrawVertexBuffer(Layer->StreamBuffer, Layer->PendingMode, first, count, kAll, sameColour);
}

namespace entry {

void APIENTRY Begin(GLenum mode) {
    if (Layer->InsideBegin || !ValidMode(mode)) {
        SetError(Layer->InsideBegin ? GL_INVALID_OPERATION : GL_INVALID_ENUM);
        return;
    }
    Layer->InsideBegin = true;
    Layer->BeginMode = mode;
    Layer->Primitive.clear();
    std::copy(Layer->ListHas, Layer->ListHas + 3, Layer->PrimitiveFromList);
    std::fill(Layer->PrimitiveSets, Layer->PrimitiveSets + 3, false);
}

void APIENTRY End() {
    if (!Layer->InsideBegin) {
        SetError(GL_INVALID_OPERATION);
        return;
    }
    Layer->InsideBegin = false;
    const GLenum mode = ExpandPrimitive(Layer->BeginMode, uint32_t(Layer->Primitive.size()), gOrder);
    gExpanded.clear();
    for (uint32_t i : gOrder) gExpanded.push_back(Layer->Primitive[i]);
    if (Layer->Compiling) {
        EndListPrimitive(mode, gExpanded);
        if (!Layer->CompileAndExecute) return;
    }
    if (gExpanded.empty()) return;
    if (!Layer->Pending.empty() && Layer->PendingMode != mode) FlushPending();
    Layer->PendingMode = mode;
    Layer->Pending.insert(Layer->Pending.end(), gExpanded.begin(), gExpanded.end());
}

void APIENTRY Vertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!Layer->InsideBegin) {
        // Outside glBegin/glEnd a vertex means nothing.
        return;
    }
    Layer->Primitive.push_back(MakeVertex(x, y, z));
}

void APIENTRY Vertex3fv(const GLfloat* v) { Vertex3f(v[0], v[1], v[2]); }
void APIENTRY Vertex2f(GLfloat x, GLfloat y) { Vertex3f(x, y, 0); }
void APIENTRY Vertex3d(GLdouble x, GLdouble y, GLdouble z) { Vertex3f(GLfloat(x), GLfloat(y), GLfloat(z)); }

// A current value set while a list is compiled goes into the list: as vertex data inside
// glBegin/glEnd, and as a call that sets it again when the list runs.
// Outside glBegin/glEnd the call itself is kept; inside, the draw carries the value (see
// EndListPrimitive).
template <typename Call>
void OutsideBeginCommand(Call call) {
    if (Layer->InsideBegin) return;
    Layer->Compiling->OpenDraw = -1;
    Layer->Compiling->Commands.push_back(call);
}

template <typename Apply>
bool CompileCurrent(int which, Apply apply) {
    if (!Layer->Compiling) return false;
    Layer->ListHas[which] = true;
    if (Layer->InsideBegin) Layer->PrimitiveFromList[which] = Layer->PrimitiveSets[which] = true;
    apply();
    return !Layer->CompileAndExecute;
}

void APIENTRY Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    if (Layer->Compiling && Layer->ReplayDepth == 0) {
        if (CompileCurrent(0, [&] {
                Layer->ListColour = {r, g, b, a};
                OutsideBeginCommand([=] { Color4f(r, g, b, a); });
            }))
            return;
    }
    Layer->S.Colour = {r, g, b, a};
    // Batches gathered so far carry their colours per vertex; only the material changes here.
    ApplyColourMaterial();
}

void APIENTRY Color4fv(const GLfloat* v) { Color4f(v[0], v[1], v[2], v[3]); }
void APIENTRY Color3f(GLfloat r, GLfloat g, GLfloat b) { Color4f(r, g, b, 1); }
void APIENTRY Color4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    Color4f(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void APIENTRY Normal3f(GLfloat x, GLfloat y, GLfloat z) {
    if (Layer->Compiling && Layer->ReplayDepth == 0) {
        if (CompileCurrent(1, [&] {
                Layer->ListNormal = {x, y, z};
                OutsideBeginCommand([=] { Normal3f(x, y, z); });
            }))
            return;
    }
    Layer->S.Normal = {x, y, z};
}

void APIENTRY Normal3fv(const GLfloat* v) { Normal3f(v[0], v[1], v[2]); }

void APIENTRY TexCoord2f(GLfloat s, GLfloat t) {
    if (Layer->Compiling && Layer->ReplayDepth == 0) {
        if (CompileCurrent(2, [&] {
                Layer->ListTexCoord = {s, t};
                OutsideBeginCommand([=] { TexCoord2f(s, t); });
            }))
            return;
    }
    Layer->S.TexCoord = {s, t};
}

void APIENTRY TexCoord2fv(const GLfloat* v) { TexCoord2f(v[0], v[1]); }

TClientArray* ClientArray(GLenum array) {
    switch (array) {
    case GL_VERTEX_ARRAY: return &Layer->VertexArray;
    case GL_NORMAL_ARRAY: return &Layer->NormalArray;
    case GL_TEXTURE_COORD_ARRAY: return &Layer->TexCoordArray;
    case GL_COLOR_ARRAY: return &Layer->ColourArray;
    default: return nullptr;
    }
}

void APIENTRY EnableClientState(GLenum array) {
    TClientArray* a = ClientArray(array);
    if (!a) return ReportOutside("glEnableClientState", "with an array the layer does not carry out");
    a->Enabled = true;
}

void APIENTRY DisableClientState(GLenum array) {
    TClientArray* a = ClientArray(array);
    if (!a) return ReportOutside("glDisableClientState", "with an array the layer does not carry out");
    a->Enabled = false;
}

void SetPointer(TClientArray& array, const char* name, GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    if (type != GL_FLOAT) ReportOutside(name, "with a type other than GL_FLOAT");
    array.Size = size;
    array.Type = type;
    array.Stride = stride;
    array.Pointer = pointer;
}

void APIENTRY VertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    SetPointer(Layer->VertexArray, "glVertexPointer", size, type, stride, pointer);
}
void APIENTRY NormalPointer(GLenum type, GLsizei stride, const GLvoid* pointer) {
    SetPointer(Layer->NormalArray, "glNormalPointer", 3, type, stride, pointer);
}
void APIENTRY TexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    SetPointer(Layer->TexCoordArray, "glTexCoordPointer", size, type, stride, pointer);
}
void APIENTRY ColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    SetPointer(Layer->ColourArray, "glColorPointer", size, type, stride, pointer);
}

const float* Element(const TClientArray& array, uint32_t index) {
    const size_t stride = array.Stride ? size_t(array.Stride) : size_t(array.Size) * sizeof(float);
    return reinterpret_cast<const float*>(static_cast<const char*>(array.Pointer) + stride * index);
}

bool ArraysUsable(const char* name) {
    const TClientArray* arrays[4] = {&Layer->VertexArray, &Layer->NormalArray, &Layer->TexCoordArray,
                                     &Layer->ColourArray};
    for (const TClientArray* a : arrays)
        if (a->Enabled && (a->Type != GL_FLOAT || !a->Pointer)) {
            ReportOutside(name, "with an array that is not GL_FLOAT");
            return false;
        }
    return Layer->VertexArray.Enabled;
}

// Element `index` of the enabled arrays as one vertex; the missing parts from the current values.
TVertex ArrayVertex(uint32_t index) {
    const TAttribState& s = Layer->S;
    TVertex v{};
    const float* p = Element(Layer->VertexArray, index);
    const GLint size = Layer->VertexArray.Size;
    const float w = size == 4 && p[3] != 0 ? p[3] : 1.0f;
    v.Position[0] = p[0] / w, v.Position[1] = p[1] / w, v.Position[2] = size >= 3 ? p[2] / w : 0;
    if (Layer->NormalArray.Enabled)
        std::memcpy(v.Normal, Element(Layer->NormalArray, index), sizeof v.Normal);
    else
        std::memcpy(v.Normal, s.Normal.data(), sizeof v.Normal);
    if (Layer->TexCoordArray.Enabled)
        std::memcpy(v.TexCoord, Element(Layer->TexCoordArray, index), sizeof v.TexCoord);
    else
        std::memcpy(v.TexCoord, s.TexCoord.data(), sizeof v.TexCoord);
    if (Layer->ColourArray.Enabled) {
        const float* c = Element(Layer->ColourArray, index);
        v.Colour[0] = c[0], v.Colour[1] = c[1], v.Colour[2] = c[2];
        v.Colour[3] = Layer->ColourArray.Size == 4 ? c[3] : 1.0f;
    } else {
        std::memcpy(v.Colour, s.Colour.data(), sizeof v.Colour);
    }
    return v;
}

// Inside a list being compiled, a draw from arrays is the vertices it stands for.
void CompileArrayDraw(GLenum mode, const std::vector<uint32_t>& elements) {
    Begin(mode);
    for (uint32_t index : elements) {
        const TVertex v = ArrayVertex(index);
        if (Layer->ColourArray.Enabled) Color4fv(v.Colour);
        if (Layer->NormalArray.Enabled) Normal3fv(v.Normal);
        if (Layer->TexCoordArray.Enabled) TexCoord2fv(v.TexCoord);
        Vertex3fv(v.Position);
    }
    End();
}

std::vector<uint8_t> gGathered;
std::vector<uint32_t> gIndices, gArrayOrder, gElements;

// Copies elements lowest..highest of one enabled array into the stream buffer, tightly packed,
// and points its attribute there.
// The last upload of each attribute's array. An array drawn again from the same memory with the
// same contents (the motion blur draws one mesh once per copy) is drawn from where it already is
// in the stream buffer, for one comparison instead of two copies. Memory that is found rewritten
// between draws is not kept for comparing until the array's place or size changes.
struct TArrayUpload {
    const uint8_t* From = nullptr;
    size_t Stride = 0, Bytes = 0;
    uint64_t Lap = ~uint64_t(0);
    size_t At = 0;
    bool Kept = false, Changing = false;
    std::vector<uint8_t> Copy;
};
TArrayUpload gArrayUploads[4];

// Makes room for one draw's arrays, `total` bytes, in the stream buffer before any of them goes
// there, so that none is written over by the ring starting over (or the store being replaced)
// while the draw's other arrays are uploaded, and an array kept from an earlier lap is not reused.
void ReserveArrayStream(size_t total) {
    TLayer& l = *Layer;
    const size_t needed = total + 4 * 16;  // each array starts on 16 bytes
    if (l.StreamOffset + needed <= l.StreamCapacity) return;
    if (needed * 2 > l.StreamCapacity) {
        ES.glBindBuffer(GL_ARRAY_BUFFER, l.StreamBuffer);
        l.StreamCapacity = std::max(kStreamStartBytes, needed * 2);
        ES.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(l.StreamCapacity), nullptr, GL_STREAM_DRAW);
    }
    l.StreamOffset = 0;
    ++gArrayLap;
}

void UploadArray(const TClientArray& array, GLuint location, uint32_t lowest, uint32_t highest) {
    const size_t elementBytes = size_t(array.Size) * sizeof(float);
    const size_t stride = array.Stride ? size_t(array.Stride) : elementBytes;
    const size_t count = size_t(highest - lowest) + 1;
    const size_t bytes = count * elementBytes;
    const auto* from = static_cast<const uint8_t*>(array.Pointer) + stride * lowest;
    const void* data = from;
    if (stride != elementBytes) {
        gGathered.resize(bytes);
        for (size_t i = 0; i < count; ++i) std::memcpy(&gGathered[i * elementBytes], from + i * stride, elementBytes);
        data = gGathered.data();
    }
    TArrayUpload& last = gArrayUploads[location];
    const bool samePlace = last.From == from && last.Stride == stride && last.Bytes == bytes;
    size_t at = 0;
    if (samePlace && last.Kept && last.Lap == gArrayLap && std::memcmp(last.Copy.data(), data, bytes) == 0) {
        at = last.At;
    } else {
        if (samePlace && last.Kept) last.Changing = true;
        if (!samePlace) last.Changing = false;
        at = GrowBuffer(GL_ARRAY_BUFFER, Layer->StreamBuffer, Layer->StreamCapacity, Layer->StreamOffset, bytes, 16);
        ES.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(at), GLsizeiptr(bytes), data);
        // Kept from the second draw from the same place on: memory drawn from once costs no copy.
        last.Kept = samePlace && !last.Changing;
        if (last.Kept) last.Copy.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
        last.From = from, last.Stride = stride, last.Bytes = bytes, last.Lap = gArrayLap, last.At = at;
    }
    ES.glEnableVertexAttribArray(location);
    ES.glVertexAttribPointer(location, array.Size, GL_FLOAT, GL_FALSE, GLsizei(elementBytes),
                             reinterpret_cast<const void*>(at));
}

// Draws elements lowest..highest of the client arrays (or `indices` of them): each enabled array
// goes to the stream buffer as it is, the others become constant attributes.
// True, with the colour in `colour`, when elements lowest..highest of the colour array are all the
// same colour (the motion blur's copies each give one alpha to every corner).
bool OneColourInArray(uint32_t lowest, uint32_t highest, float colour[4]) {
    const TClientArray& array = Layer->ColourArray;
    const float* first = Element(array, lowest);
    const size_t bytes = size_t(array.Size) * sizeof(float);
    for (uint32_t i = lowest + 1; i <= highest; ++i)
        if (std::memcmp(Element(array, i), first, bytes) != 0) return false;
    colour[0] = first[0], colour[1] = first[1], colour[2] = first[2];
    colour[3] = array.Size == 4 ? first[3] : 1.0f;
    return true;
}

void DrawArrayRange(GLenum mode, uint32_t lowest, uint32_t highest, const std::vector<uint32_t>* indices) {
    FlushPending();
    TLayer& l = *Layer;
    // A colour array of one colour is given as a constant attribute: nothing to upload, and unlit
    // the colour reaches the fragments flat.
    float oneColour[4];
    const bool colourArray = l.ColourArray.Enabled && !OneColourInArray(lowest, highest, oneColour);
    const TProgramInputs reads = PrepareProgram(!colourArray);
    ES.glBindVertexArray(l.VertexArrayObject);
    const TClientArray* arrays[3] = {&l.ColourArray, &l.NormalArray, &l.TexCoordArray};
    const GLuint locations[3] = {kColourLocation, kNormalLocation, kTexCoordLocation};
    // An array the program does not read (normals unlit, texture coordinates untextured) is not
    // copied: it would be uploaded for nothing at every draw.
    const bool read[3] = {reads.Colour, reads.Normal, reads.TexCoord};
    bool upload[3];
    const size_t inRange = size_t(highest - lowest) + 1;
    size_t total = inRange * size_t(l.VertexArray.Size) * sizeof(float);
    for (int i = 0; i < 3; ++i) {
        upload[i] = (i == 0 ? colourArray : arrays[i]->Enabled) && read[i];
        if (upload[i]) total += inRange * size_t(arrays[i]->Size) * sizeof(float);
    }
    ReserveArrayStream(total);
    UploadArray(l.VertexArray, kPositionLocation, lowest, highest);
    for (int i = 0; i < 3; ++i) {
        if (upload[i]) {
            UploadArray(*arrays[i], locations[i], lowest, highest);
            l.AttribOn[i] = true;
        } else {
            if (l.AttribOn[i]) ES.glDisableVertexAttribArray(locations[i]);
            l.AttribOn[i] = false;
            float value[4];
            if (i == 0 && l.ColourArray.Enabled && !colourArray)
                std::memcpy(value, oneColour, sizeof value);
            else
                CurrentAttribute(i, value);
            ES.glVertexAttrib4f(locations[i], value[0], value[1], value[2], value[3]);
            std::memcpy(l.Constant[i], value, sizeof value);
            l.ConstantKnown[i] = true;
        }
        // The vertex layout draws expect is given again at the next of them.
        l.AttribPointerBuffer[i] = ~GLuint(0);
    }
    l.AttribBuffer = ~GLuint(0);
    const uint32_t count = indices ? uint32_t(indices->size()) : highest - lowest + 1;
    gIndices.clear();
    GLenum drawMode = mode;
    if (mode == GL_TRIANGLES || mode == GL_LINES || mode == GL_POINTS) {
        // Drawn as they are, less an incomplete last primitive.
        const uint32_t unit = mode == GL_TRIANGLES ? 3 : mode == GL_LINES ? 2 : 1;
        const uint32_t whole = count - count % unit;
        if (!indices) {
            if (whole > 0) ES.glDrawArrays(mode, 0, GLsizei(whole));
            return;
        }
        gIndices.resize(whole);
        for (uint32_t k = 0; k < whole; ++k) gIndices[k] = (*indices)[k] - lowest;
    } else {
        drawMode = ExpandPrimitive(mode, count, gArrayOrder);
        for (uint32_t k : gArrayOrder) gIndices.push_back(indices ? (*indices)[k] - lowest : k);
    }
    if (gIndices.empty()) return;
    const size_t indexAt = StreamUploadIndices(gIndices.data(), gIndices.size() * sizeof(uint32_t));
    ES.glDrawRangeElements(drawMode, 0, highest - lowest, GLsizei(gIndices.size()), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(indexAt));
}

void APIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (!ValidMode(mode) || count < 0 || first < 0) return SetError(count < 0 ? GL_INVALID_VALUE : GL_INVALID_ENUM);
    if (count == 0 || !ArraysUsable("glDrawArrays")) return;
    if (Layer->Compiling) {
        std::vector<uint32_t> elements;
        for (GLsizei i = 0; i < count; ++i) elements.push_back(uint32_t(first + i));
        CompileArrayDraw(mode, elements);
        if (!Layer->CompileAndExecute) return;
    }
    DrawArrayRange(mode, uint32_t(first), uint32_t(first + count - 1), nullptr);
}

void APIENTRY DrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    if (!ValidMode(mode) || count < 0) return SetError(count < 0 ? GL_INVALID_VALUE : GL_INVALID_ENUM);
    if (count == 0 || !ArraysUsable("glDrawElements")) return;
    std::vector<uint32_t>& elements = gElements;
    elements.resize(static_cast<size_t>(count));
    for (GLsizei i = 0; i < count; ++i) {
        switch (type) {
        case GL_UNSIGNED_INT: elements[size_t(i)] = static_cast<const GLuint*>(indices)[i]; break;
        case GL_UNSIGNED_SHORT: elements[size_t(i)] = static_cast<const GLushort*>(indices)[i]; break;
        case GL_UNSIGNED_BYTE: elements[size_t(i)] = static_cast<const GLubyte*>(indices)[i]; break;
        default: return SetError(GL_INVALID_ENUM);
        }
    }
    if (Layer->Compiling) {
        CompileArrayDraw(mode, elements);
        if (!Layer->CompileAndExecute) return;
    }
    const auto [lowest, highest] = std::minmax_element(elements.begin(), elements.end());
    DrawArrayRange(mode, *lowest, *highest, &elements);
}

}  // namespace entry

void FillImmediateEntries(TEntryFiller& fill) {
    using namespace entry;
    fill(GL_ENTRY(glBegin), Begin);
    fill(GL_ENTRY(glEnd), End);
    fill(GL_ENTRY(glVertex3f), Vertex3f);
    fill(GL_ENTRY(glVertex3fv), Vertex3fv);
    fill(GL_ENTRY(glVertex3d), Vertex3d);
    fill(GL_ENTRY(glVertex2f), Vertex2f);
    fill(GL_ENTRY(glColor4f), Color4f);
    fill(GL_ENTRY(glColor4fv), Color4fv);
    fill(GL_ENTRY(glColor3f), Color3f);
    fill(GL_ENTRY(glColor4ub), Color4ub);
    fill(GL_ENTRY(glNormal3f), Normal3f);
    fill(GL_ENTRY(glNormal3fv), Normal3fv);
    fill(GL_ENTRY(glTexCoord2f), TexCoord2f);
    fill(GL_ENTRY(glTexCoord2fv), TexCoord2fv);
    fill(GL_ENTRY(glEnableClientState), EnableClientState);
    fill(GL_ENTRY(glDisableClientState), DisableClientState);
    fill(GL_ENTRY(glVertexPointer), VertexPointer);
    fill(GL_ENTRY(glNormalPointer), NormalPointer);
    fill(GL_ENTRY(glTexCoordPointer), TexCoordPointer);
    fill(GL_ENTRY(glColorPointer), ColorPointer);
    fill(GL_ENTRY(glDrawArrays), DrawArrays);
    fill(GL_ENTRY(glDrawElements), DrawElements);
}

}  // namespace gles3

#include "effects/PictureEffect.h"

#include "assets/TextureBatch.h"
#include "assets/TextureImage.h"
#include "engine/Console.h"
#include "engine/GLBinding.h"

void EmitPictureQuad(float halfWidth, float halfHeight) {
    const float x = halfWidth;
    const float y = halfHeight;
    GL.glBegin(GL_QUADS);
    GL.glNormal3f(0, 0, 1);
    GL.glTexCoord2f(0, 0);
    GL.glVertex3f(-x, -y, 0);
    GL.glTexCoord2f(1, 0);
    GL.glVertex3f(x, -y, 0);
    GL.glTexCoord2f(1, 1);
    GL.glVertex3f(x, y, 0);
    GL.glTexCoord2f(0, 1);
    GL.glVertex3f(-x, y, 0);
    GL.glEnd();
}

namespace {


// Positions in the Parameters list, so the order must match the Add calls in Create; inserting a
// track in one place only would make Render read the wrong one.
enum : int { kXPosition, kYPosition, kZPosition, kXScale, kYScale, kXRotation, kYRotation, kZRotation, kFlash, kLight };

}  // namespace

TPictureEffect::TPictureEffect(const std::string& imageFileName, const std::string& maskFileName) {
    Create();
    Bitmap = MakeTexture(imageFileName, maskFileName);
}

// Defined here because the header only forward-declares the type that Bitmap's unique_ptr must
// delete.
TPictureEffect::~TPictureEffect() = default;

void TPictureEffect::Create() {
    TEffect::Create();
    AddTracks(Parameters, kPictureEffectTracks);
}

void TPictureEffect::Start(float) { Log("BitmapEffect.start"); }

void TPictureEffect::Stop() {}

void TPictureEffect::Render(float time) {
    if (!Active) return;
    const float T = time * 10.0f;
    auto value = [&](int index) { return Parameters.Items(index).ValueAt(T); };
    // Identity first: the quad sits in eye coordinates whatever camera came before.
    GL.glMatrixMode(GL_MODELVIEW);
    GL.glLoadIdentity();
    // Pushed after the identity load, so the pop at the end brings back the identity and not the
    // camera.
    GL.glPushMatrix();
    GL.glEnable(GL_BLEND);
    GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL.glDisable(GL_DEPTH_TEST);
    GL.glDisable(GL_LIGHTING);
    GL.glTranslatef(value(kXPosition), value(kYPosition), value(kZPosition));
    GL.glRotatef(value(kXRotation), 1, 0, 0);
    GL.glRotatef(value(kYRotation), 0, 1, 0);
    GL.glRotatef(value(kZRotation), 0, 0, 1);
    const float light = value(kLight);
    GL.glColor4f(1, 1, 1, light);
    GL.glScalef(kPictureEffectUnitScale, kPictureEffectUnitScale, kPictureEffectUnitScale);
    if (Bitmap) Bitmap->Bind();
    // An X-Scale of 2 gives 200 units, which the 0.0001 scale turns into 0.02, so the quad is 0.04
    // eye units wide. The scale is applied after the translation, so positions stay in full eye
    // units.
    const float x = kPictureQuadHalfSide * value(kXScale);
    const float y = kPictureQuadHalfSide * value(kYScale);
    // At no light the blend leaves every pixel as it was (the depth test is off, so nothing is
    // written to depth either): a plate between its fades costs a full-screen blend for nothing.
    if (light > 0) EmitPictureQuad(x, y);
    GL.glEnable(GL_DEPTH_TEST);
    GL.glEnable(GL_LIGHTING);
    GL.glPopMatrix();
}

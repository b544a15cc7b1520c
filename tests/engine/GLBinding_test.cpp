#include "engine/GLBinding.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/Exceptions.h"
#include "engine/GLExtensionBinding.h"
#include "engine/PngBinding.h"

TEST(GLBinding, BindsTheWhole11SetAndGLU) {
    BindingsStartup();
    // Mesa's GL library exports every OpenGL 1.1 function; GLU exports all but the one entry
    // that only the old platform's library had.
    EXPECT_EQ(BoundOpenGLEntryCount(), 336);
    EXPECT_EQ(BoundGLUEntryCount(), 51);
    EXPECT_NE(GL.glBegin, nullptr);
    EXPECT_NE(GLU.gluPerspective, nullptr);
    // The framebuffer- and buffer-object entries come from the same library, which exports them all.
    EXPECT_EQ(BoundGLExtensionEntryCount(), kGLExtensionEntryCount);
    EXPECT_NE(GLExt.glBindFramebuffer, nullptr);
    BindingsShutdown();
    EXPECT_EQ(BoundOpenGLEntryCount(), 0);
    EXPECT_EQ(BoundGLExtensionEntryCount(), 0);
    EXPECT_EQ(GL.Library, nullptr);
}

TEST(GLBinding, AMissingLibraryRaisesTheBindersMessage) {
    try {
        BindOpenGL("libno-such-gl.so");
        FAIL() << "no exception";
    } catch (const TException& error) {
        EXPECT_STREQ(error.what(), "Could not load OpenGL from libno-such-gl.so");
    }
    try {
        BindGLU("libno-such-glu.so");
        FAIL() << "no exception";
    } catch (const TException& error) {
        EXPECT_STREQ(error.what(), "Could not load GLu from libno-such-glu.so");
    }
    EXPECT_EQ(BoundOpenGLEntryCount(), 0);
}

TEST(GLBinding, FloatingPointExceptionsAreMaskedFromStartUp) {
    BindingsStartup();
    volatile float zero = 0.0f;
    EXPECT_TRUE(std::isinf(1.0f / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
    BindingsShutdown();
}

TEST(PngBinding, TheLibraryStaysLoadedUntilEveryLoaderHasLetGo) {
    ASSERT_TRUE(BindPng());
    ASSERT_TRUE(BindPng());
    EXPECT_NE(Png.png_create_read_struct, nullptr);
    // This platform's library has no file functions of its own.
    EXPECT_EQ(Png.png_open_file, nullptr);
    UnbindPng();
    EXPECT_NE(PngLibrary, nullptr);
    EXPECT_NE(Png.png_read_info, nullptr);
    UnbindPng();
    EXPECT_EQ(PngLibrary, nullptr);
    EXPECT_EQ(Png.png_read_info, nullptr);
}

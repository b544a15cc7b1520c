#pragma once
// What every generated file is called and what its picture shows. The mesh generator names the
// textures in its tables from here and the picture generator paints each one by its kind, so the
// two can never disagree about a file.
#include <cstdint>

// The seed everything is generated from.
inline constexpr uint64_t kContentSeed = 20020701;

enum class TSurface {
    Sand, WetSand, DuneGrass, Rock, DarkRock, PalmBark, PalmLeaf, Planks, DarkWood, Sky, PaintedBoards,
    Thatch, StripedCloth, UmbrellaCloth, Pebbles,
    Grass, Dirt, Concrete, Sandbags, Logs, RustyMetal, CamoNet, Bark, Conifer, Gravel, DarkConcrete, Field,
    Cobbles, PlasterYellow, PlasterWhite, Brick, RoofTiles, Slate, Door, Metal, Foliage, Slabs, StoneTrim,
    Awning, Glass, FountainWater,
    Water, WaterDark, Newsprint, Flash, Chrome, Aluminium, Cockpit, Propeller,
};

struct TTextureName {
    const char* FileName;
    TSurface Surface;
};

inline constexpr TTextureName kStrandTextures[] = {
    {"sc1_0.jpg", TSurface::Sand},         {"sc1_1.jpg", TSurface::WetSand},
    {"sc1_2.jpg", TSurface::DuneGrass},    {"sc1_3.jpg", TSurface::Rock},
    {"sc1_4.jpg", TSurface::DarkRock},     {"sc1_5.jpg", TSurface::PalmBark},
    {"sc1_6.jpg", TSurface::PalmLeaf},     {"sc1_7.jpg", TSurface::Planks},
    {"sc1_8.jpg", TSurface::DarkWood},     {"sc1_9.jpg", TSurface::Sky},
    {"sc1_10.jpg", TSurface::PaintedBoards}, {"sc1_11.jpg", TSurface::Thatch},
    {"sc1_12.jpg", TSurface::StripedCloth}, {"sc1_13.jpg", TSurface::UmbrellaCloth},
    {"sc1_14.jpg", TSurface::Pebbles},
};

inline constexpr TTextureName kBunkerTextures[] = {
    {"sc2_0.jpg", TSurface::Grass},     {"sc2_1.jpg", TSurface::Dirt},      {"sc2_2.jpg", TSurface::Concrete},
    {"sc2_3.jpg", TSurface::Sandbags},  {"sc2_4.jpg", TSurface::Logs},      {"sc2_5.jpg", TSurface::RustyMetal},
    {"sc2_6.jpg", TSurface::CamoNet},   {"sc2_7.jpg", TSurface::Sky},       {"sc2_8.jpg", TSurface::Bark},
    {"sc2_9.jpg", TSurface::Conifer},   {"sc2_10.jpg", TSurface::Gravel},   {"sc2_11.jpg", TSurface::DarkConcrete},
    {"sc2_12.jpg", TSurface::Field},
};

// Texture 8 carries a cut-out mask ("sc4_8a.jpg"); 16 and 17 are drawn half transparent.
inline constexpr TTextureName kTownTextures[] = {
    {"sc4_0.jpg", TSurface::Cobbles},   {"sc4_1.jpg", TSurface::PlasterYellow}, {"sc4_2.jpg", TSurface::PlasterWhite},
    {"sc4_3.jpg", TSurface::Brick},     {"sc4_4.jpg", TSurface::RoofTiles},     {"sc4_5.jpg", TSurface::Slate},
    {"sc4_6.jpg", TSurface::Door},      {"sc4_7.jpg", TSurface::Metal},         {"sc4_8.jpg", TSurface::Foliage},
    {"sc4_9.jpg", TSurface::Sky},       {"sc4_10.jpg", TSurface::Slabs},        {"sc4_11.jpg", TSurface::Bark},
    {"sc4_12.jpg", TSurface::StoneTrim}, {"sc4_13.jpg", TSurface::Awning},      {"sc4_14.jpg", TSurface::Grass},
    {"sc4_15.jpg", TSurface::DarkWood}, {"sc4_16.jpg", TSurface::Glass},        {"sc4_17.jpg", TSurface::FountainWater},
};
inline constexpr const char* kTownFoliageMask = "sc4_8a.jpg";

inline constexpr TTextureName kSmallMeshTextures[] = {
    {"pklogo_0.jpg", TSurface::Chrome},
    {"sc1_wasser_0.jpg", TSurface::Water},
    {"sc1_wasser2_0.jpg", TSurface::WaterDark},
    {"zeitung1_0.jpg", TSurface::Newsprint},
    {"sc2_schuss_bunker1_0.jpg", TSurface::Flash},
    {"sc2_schuss_bunker2_0.jpg", TSurface::Flash},
    {"sc2_schuss_mg_0.jpg", TSurface::Flash},
    {"bomber_0.jpg", TSurface::Aluminium},
    {"bomber_1.jpg", TSurface::Cockpit},
    // The propeller's table names this file; the jet draws the disc with "prop_0.jpg".
    {"prop__0.jpg", TSurface::Propeller},
    {"prop_0.jpg", TSurface::Propeller},
};

// The text plates: each is "<stem>.jpg" with its mask "<stem>_m.jpg", showing the words.
struct TTextPlateName {
    const char* Stem;
    const char* Words;
};
inline constexpr TTextPlateName kTextPlates[] = {
    {"july", "July"},           {"1999", "1999"},
    {"2000", "2000"},           {"2002", "2002"},
    {"theycomplain", "they complain"}, {"thatwedonot", "that we do not"},
    {"conform", "conform"},     {"but", "but"},
    {"thats", "that's"},        {"dominate", "dominate"},
    {"respekt", "respekt"},     {"fight", "fight"},
    {"keepalive", "keep alive"}, {"youth", "youth"},
    {"times", "times"},
};

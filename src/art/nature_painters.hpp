#pragma once
// Terrain painters for living ground, water, fire and weather. Colour roles, darkest first, are
// listed with each painter in the registry of terrain_painter.cpp.
#include "art/paint_context.hpp"

namespace tw::art {

void paint_grass(PaintContext& ctx);
void paint_meadow(PaintContext& ctx);
void paint_forest(PaintContext& ctx);
void paint_pine_forest(PaintContext& ctx);
void paint_thicket(PaintContext& ctx);
void paint_hills(PaintContext& ctx);
void paint_sand(PaintContext& ctx);
void paint_snow(PaintContext& ctx);
void paint_ash(PaintContext& ctx);
void paint_dirt(PaintContext& ctx);
void paint_farmland(PaintContext& ctx);
void paint_water(PaintContext& ctx);
void paint_swamp(PaintContext& ctx);
void paint_bog(PaintContext& ctx);
void paint_lava(PaintContext& ctx);
void paint_ice(PaintContext& ctx);
void paint_mist(PaintContext& ctx);

}  // namespace tw::art

#pragma once
// Terrain painters for rock, stone work and timber. Colour roles, darkest first, are listed with
// each painter in the registry of terrain_painter.cpp.
#include "art/paint_context.hpp"

namespace tw::art {

void paint_mountain(PaintContext& ctx);
void paint_cave_floor(PaintContext& ctx);
void paint_boulders(PaintContext& ctx);
void paint_rubble(PaintContext& ctx);
void paint_cobbles(PaintContext& ctx);
void paint_flagstones(PaintContext& ctx);
void paint_shrine(PaintContext& ctx);
void paint_bricks(PaintContext& ctx);
void paint_blocks(PaintContext& ctx);
void paint_planks(PaintContext& ctx);
void paint_bridge(PaintContext& ctx);

}  // namespace tw::art

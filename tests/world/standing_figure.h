// A world-map picture table holding one figure, 24 x 60 of one colour
// standing on its point, at a picture number: handed to the picture look-up
// while it lives, the tables it replaced given back after.
#pragma once

#include "files/record_files.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "support/idx_grp_fill.h"

#include <cstdint>
#include <string>
#include <vector>

class StandingFigure {
public:
    static constexpr int kWidth = 24, kHeight = 60;

    explicit StandingFigure(int32_t number) : kept_(pictureTables)
    {
        std::vector<std::string> entries(size_t(number) + 1);
        std::vector<uint8_t> indices(kWidth * kHeight, 9), mask(kWidth * kHeight, 1);
        entries[size_t(number)] = encodeRLE8Pic(kWidth, kHeight, kWidth / 2, kHeight - 10, indices.data(), mask.data());
        fillIdxGrp(figures_, entries);
        pictureTables.worldMap = &figures_;
    }
    ~StandingFigure()
    {
        pictureTables = kept_;
        freeIdxGrp(figures_);
    }
    StandingFigure(const StandingFigure&) = delete;
    StandingFigure& operator=(const StandingFigure&) = delete;

private:
    PictureTables kept_;
    IdxGrpPair figures_;
};

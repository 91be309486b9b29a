/*
 * Reads the drawn maps of the demo (world map, scenes, battlefields) and turns them into number
 * layers. Each reader collects its keyword lines into a Drawing, lets readRows take the rows after
 * "地图", and hands the Drawing to paint, which lays the fill over the whole map and the drawn rows
 * on top. The world map then gets its anchor layers from anchorBuildings, and a scene gets its
 * event table, both of which depend on the painted layers. A Drawing keeps a pointer into the
 * SourceFile's lines, so the file object must live as long as the Drawing.
 */
#include "map_layouts.h"

#include "source_reader.h"

#include <cstring>

namespace {

// What a legend character puts on a cell.
struct Legend {
    // The index is the layer number. Layer 3 defaults to -1 because in a scene it holds event
    // numbers, where 0 is a real event.
    int16_t values[6] = {0, 0, 0, -1, 0, 0}; // per layer, pictures already doubled
    int scene = -1;                          // world map: the entrance of this scene
    bool grouped = false;                    // world map: part of a building of several cells
};

struct Drawing {
    std::map<std::string, Legend> legend; // by character (one GBK or ASCII character)
    std::string fill;
    std::vector<std::string> rows;
    // Used for line numbers in messages; null when nothing follows "地图", in which case rows is
    // empty as well.
    const SourceLine* firstRow = nullptr;
};

// The characters of a row (ASCII or two-byte GBK).
std::vector<std::string> rowCharacters(const std::string& row)
{
    std::vector<std::string> chars;
    for (size_t i = 0; i < row.size();) {
        // A byte from 0x81 up takes the next byte with it, so the bytes 41 B5 D8 give two
        // characters, "A" and the pair B5 D8. A lone high byte at the end of the row counts as one
        // character.
        const size_t length = (uint8_t(row[i]) >= 0x81 && i + 1 < row.size()) ? 2 : 1;
        chars.push_back(row.substr(i, length));
        i += length;
    }
    return chars;
}

// Looks up a character and fails with the line number of the given row. The returned reference
// points into drawing.legend, so paint may keep the addresses as long as the legend is not
// changed.
const Legend& legendOf(const SourceFile& file, const Drawing& drawing, const std::string& c, int row)
{
    auto found = drawing.legend.find(c);
    if (found == drawing.legend.end()) {
        SourceLine line;
        line.number = drawing.firstRow ? drawing.firstRow->number + row : 0;
        file.fail(line, "the character \"" + c + "\" has no legend");
    }
    return found->second;
}

// Which of n fill characters the cell (x, y) takes: scattered, the same in
// every build.
size_t fillChoice(int x, int y, size_t n)
{
    // Unsigned arithmetic wraps around by definition, so the result is the same on each platform.
    // n must not be 0. For cell (0, 0) the hash stays 0, so that cell gets the first fill
    // character.
    uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u;
    h ^= h >> 15;
    h *= 2654435769u;
    h ^= h >> 13;
    return size_t(h % uint32_t(n));
}

// Fills a size x size layer set from the drawing placed at (left, top).
void paint(const SourceFile& file, const Drawing& drawing, int size, int left, int top,
           std::vector<int16_t>* layers, int layerCount, std::map<int, std::vector<std::pair<int, int>>>* entrances,
           std::vector<uint8_t>* grouped = nullptr)
{
    if (drawing.fill.empty())
        file.fail("no \"填充\" character");
    // Repeated characters are kept and act as weights: with the fill "aab", two of the three
    // choices are "a".
    std::vector<const Legend*> fill;
    for (const std::string& c : rowCharacters(drawing.fill))
        fill.push_back(&legendOf(file, drawing, c, 0));
    for (int l = 0; l < layerCount; ++l)
        layers[l].resize(size_t(size) * size_t(size));
    // The fill sets only the layers. A scene entrance or a 成片 mark in a fill character's legend
    // has no effect here; those are taken from drawn rows.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Legend& legend = *fill[fillChoice(x, y, fill.size())];
            for (int l = 0; l < layerCount; ++l)
                layers[l][size_t(y) * size_t(size) + size_t(x)] = legend.values[l];
        }
    for (size_t r = 0; r < drawing.rows.size(); ++r) {
        const std::vector<std::string> chars = rowCharacters(drawing.rows[r]);
        const int y = top + int(r);
        // Checked before any cell of the row is written, since the index below would otherwise run
        // into the next row or past the layer. left and top are not negative in the calls made
        // here.
        if (y >= size || left + int(chars.size()) > size) {
            SourceLine line;
            line.number = drawing.firstRow->number + int(r);
            file.fail(line, "the row reaches past the map's edge");
        }
        for (size_t c = 0; c < chars.size(); ++c) {
            const int x = left + int(c);
            const Legend& legend = legendOf(file, drawing, chars[c], int(r));
            // All layers are replaced, also by a legend's default values, so nothing of the fill
            // shows through a drawn cell.
            for (int l = 0; l < layerCount; ++l)
                layers[l][size_t(y) * size_t(size) + size_t(x)] = legend.values[l];
            if (grouped)
                (*grouped)[size_t(y) * size_t(size) + size_t(x)] = legend.grouped;
            if (entrances && legend.scene >= 0) {
                // Counted before the cell is added: the third drawn cell of a scene fails. Rows
                // are walked from the top and from left to right, which fixes the order of the two
                // entrances.
                if ((*entrances)[legend.scene].size() >= 2) {
                    SourceLine line;
                    line.number = drawing.firstRow->number + int(r);
                    file.fail(line, "scene " + std::to_string(legend.scene) + " has more than two entrances drawn");
                }
                (*entrances)[legend.scene].push_back({x, y});
            }
        }
    }
}

int16_t picture(const SourceFile& file, const SourceLine& line, const std::string& word)
{
    // The limit keeps the doubled number within int16: 16383 becomes 32766. A default word gives
    // 0.
    return isDefault(word) ? int16_t(0) : int16_t(2 * file.number(line, word, 0, 16383));
}

// Reads the rows after "地图": every following line up to "事件" or the end.
size_t readRows(const SourceFile& file, size_t at, Drawing& drawing)
{
    const std::vector<SourceLine>& lines = file.lines();
    drawing.firstRow = at < lines.size() ? &lines[at] : nullptr;
    while (at < lines.size() && lines[at].text != "事件") {
        // The row is later taken from the text and not from the words, so a blank inside would
        // count as a map character and shift the cells after it.
        if (lines[at].words.size() != 1)
            file.fail(lines[at], "a map row holds no blanks");
        drawing.rows.push_back(lines[at].text);
        ++at;
    }
    // Either the index of the "事件" line or the number of lines, which is how callers tell whether
    // events follow.
    return at;
}

size_t cellIndex(int x, int y)
{
    // Cells are stored row by row, so (3, 2) lies at 2 * kWorldMapSize + 3.
    return size_t(y) * kWorldMapSize + size_t(x);
}

// Fills the anchor layers: a building cell not marked 成片 is its own anchor;
// the marked cells that touch and share a picture are one building anchored
// at its frontmost cell.
void anchorBuildings(WorldLayers& world, const std::vector<uint8_t>& grouped)
{
    // Layer 2 must be painted before this runs. The anchor's x goes to layer 3 and its y to layer
    // 4; cells without a building keep 0 in both.
    const std::vector<int16_t>& building = world.layer[2];
    world.layer[3].assign(size_t(kWorldMapSize) * kWorldMapSize, 0);
    world.layer[4].assign(size_t(kWorldMapSize) * kWorldMapSize, 0);
    std::vector<uint8_t> seen(building.size(), 0);
    for (int y = 0; y < kWorldMapSize; ++y)
        for (int x = 0; x < kWorldMapSize; ++x) {
            const size_t at = cellIndex(x, y);
            // Cells already taken into an earlier building are skipped, so each building is
            // handled once, from its first cell in reading order.
            if (building[at] <= 0 || seen[at])
                continue;
            std::vector<std::pair<int, int>> cells = {{x, y}};
            seen[at] = 1;
            // A flood fill in which cells is both the queue and the result. The condition on
            // grouped[at] ends it at once for an unmarked cell, which then stays alone.
            for (size_t i = 0; grouped[at] && i < cells.size(); ++i) {
                // Copied and not bound by reference, because the push_back below may move the
                // vector's elements.
                const auto [cx, cy] = cells[i];
                const std::pair<int, int> around[4] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
                for (const auto& [nx, ny] : around) {
                    if (nx < 0 || ny < 0 || nx >= kWorldMapSize || ny >= kWorldMapSize)
                        continue;
                    const size_t n = cellIndex(nx, ny);
                    // Only the four side neighbours are tried, so marked cells that meet at a
                    // corner alone form separate buildings. Setting seen when a cell is queued
                    // keeps it from being queued twice.
                    if (!seen[n] && grouped[n] && building[n] == building[at]) {
                        seen[n] = 1;
                        cells.push_back({nx, ny});
                    }
                }
            }
            // The frontmost cell has the largest x + y, and on a tie the larger x. For (4, 4), (5,
            // 4) and (4, 5) the sums are 8, 9 and 9, so the anchor is (5, 4).
            std::pair<int, int> anchor = cells.front();
            for (const auto& cell : cells)
                if (cell.first + cell.second > anchor.first + anchor.second ||
                    (cell.first + cell.second == anchor.first + anchor.second && cell.first > anchor.first))
                    anchor = cell;
            for (const auto& [cx, cy] : cells) {
                world.layer[3][cellIndex(cx, cy)] = int16_t(anchor.first);
                world.layer[4][cellIndex(cx, cy)] = int16_t(anchor.second);
            }
        }
}

} // namespace

WorldLayers readWorldMap(const std::string& path)
{
    SourceFile file(path);
    Drawing drawing;
    // -1 marks a missing 位置 line, as the numbers read for it start at 0.
    int left = -1, top = -1;
    const std::vector<SourceLine>& lines = file.lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        const std::vector<std::string>& w = line.words;
        if (w[0] == "位置" && w.size() == 3) {
            left = int(file.number(line, w[1], 0, kWorldMapSize - 1));
            top = int(file.number(line, w[2], 0, kWorldMapSize - 1));
        } else if (w[0] == "填充" && w.size() == 2) {
            // Keyword lines must come before "地图", since the loop ends there. A keyword with a
            // wrong number of words falls through to the "unknown line" message.
            drawing.fill = w[1];
        } else if (w[0] == "图例" && w.size() >= 3 && w.size() <= 7) {
            Legend legend;
            if (w.size() == 7 && w[6] != "成片")
                file.fail(line, "expected 成片 after the scene, not \"" + w[6] + "\"");
            // 成片 is recognised only as the seventh word, so the scene column before it has to be
            // filled, with the default word if there is no entrance.
            legend.grouped = w.size() == 7;
            legend.values[0] = picture(file, line, w[2]);
            if (w.size() > 3)
                legend.values[1] = picture(file, line, w[3]);
            if (w.size() > 4)
                legend.values[2] = picture(file, line, w[4]);
            if (w.size() > 5 && !isDefault(w[5]))
                legend.scene = int(file.number(line, w[5], 0, kSceneCapacity - 1));
            // A second legend for the same character replaces the first. Rows are looked up one
            // character at a time, so the key has to be a single character.
            drawing.legend[w[1]] = legend;
        } else if (w[0] == "地图" && w.size() == 1) {
            // Anything short of the end means that readRows stopped at a "事件" line.
            if (readRows(file, i + 1, drawing) != lines.size())
                file.fail(line, "the world map has no events");
            break;
        } else {
            file.fail(line, "unknown line");
        }
    }
    if (left < 0)
        file.fail("no \"位置 x y\"");

    WorldLayers world;
    std::vector<int16_t> painted[3];
    std::vector<uint8_t> grouped(size_t(kWorldMapSize) * kWorldMapSize, 0);
    paint(file, drawing, kWorldMapSize, left, top, painted, 3, &world.entrances, &grouped);
    // Must come before anchorBuildings, which reads the building pictures from world.layer[2].
    for (int l = 0; l < 3; ++l)
        world.layer[l] = std::move(painted[l]);
    anchorBuildings(world, grouped);
    return world;
}

SceneLayout emptySceneLayout(int scene)
{
    SceneLayout layout;
    layout.scene = scene;
    // -1 in layer 3 means that no event stands on the cell; the other layers start at 0.
    for (int l = 0; l < kSceneLayerCount; ++l)
        layout.layer[l].assign(size_t(kSceneMapSize) * kSceneMapSize, l == 3 ? -1 : 0);
    layout.events.resize(kSceneEventSlots);
    // Event columns that a scene file leaves out therefore stay 0.
    memset(layout.events.data(), 0, layout.events.size() * sizeof(SceneEvent));
    return layout;
}

SceneLayout readSceneLayout(const std::string& path)
{
    SourceFile file(path);
    Drawing drawing;
    int scene = -1;
    const std::vector<SourceLine>& lines = file.lines();
    size_t i = 0;
    for (; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        const std::vector<std::string>& w = line.words;
        if (w[0] == "场景" && w.size() == 2) {
            scene = int(file.number(line, w[1], 0, kSceneCapacity - 1));
        } else if (w[0] == "填充" && w.size() == 2) {
            drawing.fill = w[1];
        } else if (w[0] == "图例" && w.size() >= 3) {
            // The position of a key is its layer. Layer 3 has an empty key because it is filled
            // from the event table; the *keys[l] test below keeps a word such as "=5" from
            // matching it.
            static const char* const keys[6] = {"地面", "建筑", "装饰", "", "建筑高", "装饰高"};
            Legend legend;
            for (size_t k = 2; k < w.size(); ++k) {
                // The whole part before '=' must equal the key, so 建筑高 is not taken for 建筑.
                const size_t equals = w[k].find('=');
                int layer = -1;
                for (int l = 0; l < 6; ++l)
                    if (equals != std::string::npos && *keys[l] && w[k].compare(0, equals, keys[l]) == 0)
                        layer = l;
                if (layer < 0)
                    file.fail(line, "expected 地面=, 建筑=, 装饰=, 建筑高= or 装饰高= in \"" + w[k] + "\"");
                const std::string value = w[k].substr(equals + 1);
                // Layers 4 and 5 are heights and are stored as written, while pictures are
                // doubled: 建筑高=40 puts 40 in layer 4, 建筑=40 puts 80 in layer 1.
                legend.values[layer] = layer >= 4 ? int16_t(file.number(line, value, 0, 255))
                                                  : picture(file, line, value);
            }
            drawing.legend[w[1]] = legend;
        } else if (w[0] == "地图" && w.size() == 1) {
            // i now stands on the "事件" line or past the last line; the event part below starts
            // from it.
            i = readRows(file, i + 1, drawing);
            break;
        } else {
            file.fail(line, "unknown line");
        }
    }
    if (scene < 0)
        file.fail("no \"场景 N\"");

    SceneLayout layout = emptySceneLayout(scene);
    layout.described = true;
    // Has to run before the events are read: it sets the event layer to -1, and the check for two
    // events on one cell relies on that.
    paint(file, drawing, kSceneMapSize, 0, 0, layout.layer, kSceneLayerCount, nullptr);

    // The events: "事件", a header, then rows.
    if (i >= lines.size())
        return layout;
    if (i + 1 >= lines.size())
        file.fail(lines[i], "\"事件\" needs a header line");
    // The positions in this list are the column numbers used below: 3 to 10 are the cases of the
    // switch, and 11 is the description, which is not stored.
    static const char* const columns[] = {"序号", "x", "y", "阻挡", "动作事件", "物品事件", "到达事件",
                                          "图片", "首图", "末图", "动画", "说明"};
    const SourceLine& header = lines[i + 1];
    std::vector<int> columnOf;
    for (const std::string& name : header.words) {
        int found = -1;
        for (int c = 0; c < int(std::size(columns)); ++c)
            if (name == columns[c])
                found = c;
        if (found < 0)
            file.fail(header, "unknown event column \"" + name + "\"");
        // Maps each place in a row to its column number, so the optional columns may come in any
        // order after the first three.
        columnOf.push_back(found);
    }
    if (columnOf.size() < 3 || columnOf[0] != 0 || columnOf[1] != 1 || columnOf[2] != 2)
        file.fail(header, "the event table starts with 序号 x y");
    std::vector<bool> seen(kSceneEventSlots, false);
    for (size_t r = i + 2; r < lines.size(); ++r) {
        const SourceLine& line = lines[r];
        // A description in the last column may be left out: with four columns ending in 说明, three
        // values are enough. Words beyond the columns are ignored, so a description there may hold
        // blanks.
        if (line.words.size() < columnOf.size() - (columnOf.back() == 11 ? 1 : 0))
            file.fail(line, "too few values");
        const int index = int(file.number(line, line.words[0], 0, kSceneEventSlots - 1));
        const int x = int(file.number(line, line.words[1], 0, kSceneMapSize - 1));
        const int y = int(file.number(line, line.words[2], 0, kSceneMapSize - 1));
        SceneEvent& event = layout.events[size_t(index)];
        if (seen[size_t(index)])
            file.fail(line, "event " + line.words[0] + " is written twice");
        seen[size_t(index)] = true;
        event[9] = int16_t(x);
        event[10] = int16_t(y);
        for (size_t c = 3; c < columnOf.size() && c < line.words.size(); ++c) {
            const std::string& word = line.words[c];
            // A default word leaves the slot's 0 in place.
            if (columnOf[c] == 11 || isDefault(word))
                continue;
            const long value = file.number(line, word);
            // The slot order differs from the table's: 首图 goes to 7 and 末图 to 6. The three picture
            // columns are doubled like those of the legends, so 1200 is stored as 2400.
            switch (columnOf[c]) {
            case 3: event[0] = int16_t(value); break;
            case 4: event[2] = int16_t(value); break;
            case 5: event[3] = int16_t(value); break;
            case 6: event[4] = int16_t(value); break;
            case 7: event[5] = int16_t(2 * value); break;
            case 8: event[7] = int16_t(2 * value); break;
            case 9: event[6] = int16_t(2 * value); break;
            case 10: event[8] = int16_t(value); break;
            }
        }
        int16_t& cell = layout.layer[SceneLayer::Event][size_t(y) * kSceneMapSize + size_t(x)];
        // Event 0 also occupies its cell, so the test is for 0 or more and not for a nonzero
        // value.
        if (cell >= 0)
            file.fail(line, "two events on the cell " + std::to_string(x) + ", " + std::to_string(y));
        cell = int16_t(index);
    }
    return layout;
}

// Works like the scene reader but with two layers, ground in 0 and buildings in 1, and without
// events. The map has the size of a scene map.
BattlefieldLayout readBattlefieldLayout(const std::string& path)
{
    SourceFile file(path);
    Drawing drawing;
    BattlefieldLayout layout;
    const std::vector<SourceLine>& lines = file.lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        const std::vector<std::string>& w = line.words;
        if (w[0] == "战场" && w.size() == 2) {
            layout.map = int(file.number(line, w[1], 0, 999));
        } else if (w[0] == "填充" && w.size() == 2) {
            drawing.fill = w[1];
        } else if (w[0] == "图例" && w.size() >= 3 && w.size() <= 4) {
            Legend legend;
            for (size_t k = 2; k < w.size(); ++k) {
                // rfind with position 0 tests whether the word starts with the key. 地面=12 thus
                // sets layer 0 to 24; a layer that is not named stays 0.
                const bool ground = w[k].rfind("地面=", 0) == 0;
                if (!ground && w[k].rfind("建筑=", 0) != 0)
                    file.fail(line, "expected 地面= or 建筑= in \"" + w[k] + "\"");
                legend.values[ground ? 0 : 1] = picture(file, line, w[k].substr(w[k].find('=') + 1));
            }
            drawing.legend[w[1]] = legend;
        } else if (w[0] == "地图" && w.size() == 1) {
            if (readRows(file, i + 1, drawing) != lines.size())
                file.fail(lines[i], "a battle map has no events");
            break;
        } else {
            file.fail(line, "unknown line");
        }
    }
    // Relies on BattlefieldLayout starting with a negative map number, since the numbers read
    // above are 0 or more.
    if (layout.map < 0)
        file.fail("no \"战场 N\"");
    paint(file, drawing, kSceneMapSize, 0, 0, layout.layer, 2, nullptr);
    return layout;
}

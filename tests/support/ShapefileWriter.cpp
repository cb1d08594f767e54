/*
 * Writes a Layer to disk as a .shp, .shx and .dbf triple. Coloured prepares the common layer with
 * one value per shape. Write stores the shapes first, may then patch the type in the closed files'
 * headers, and writes the attribute table last.
 */
#include "support/ShapefileWriter.h"

#include <shapefil.h>

#include <fstream>

namespace shapefile {

Layer Coloured(int type, std::vector<Shape> shapes, int colour)
{
    Layer layer;
    layer.type = type;
    // Sized from shapes before the next line moves them away.
    layer.values.assign(shapes.size(), {std::to_string(colour)});
    layer.shapes = std::move(shapes);
    return layer;
}

bool Write(const std::string& base, const Layer& layer)
{
    SHPHandle shp = SHPCreate(base.c_str(), layer.type);
    if (!shp) return false;
    bool ok = true;
    for (const Shape& s : layer.shapes) {
        const int type = s.type < 0 ? layer.type : s.type;
        const int n = static_cast<int>(s.x.size());
        SHPObject* o = s.partStarts.empty()
                           ? SHPCreateSimpleObject(type, n, s.x.data(), s.y.data(), nullptr)
                           : SHPCreateObject(type, -1, static_cast<int>(s.partStarts.size()), s.partStarts.data(), nullptr,
                                             n, s.x.data(), s.y.data(), nullptr, nullptr);
        // The earlier result stands last, so a failure is remembered but the remaining shapes are
        // still written.
        ok = o && SHPWriteObject(shp, -1, o) >= 0 && ok;
        if (o) SHPDestroyObject(o);
    }
    // Closing writes the headers, so the patch below has to come after it.
    SHPClose(shp);
    if (layer.fileType >= 0) {
        for (const char* ext : {".shp", ".shx"}) {
            std::fstream f(base + ext, std::ios::in | std::ios::out | std::ios::binary);
            const char type[4] = {static_cast<char>(layer.fileType), 0, 0, 0};
            // Byte 32 of both headers starts the shape type, a little-endian 32-bit number; only
            // its low byte is set from fileType.
            f.seekp(32);
            f.write(type, 4);
            ok = ok && f.good();
        }
    }
    DBFHandle dbf = DBFCreate(base.c_str());
    if (!dbf) return false;
    for (const Field& f : layer.fields)
        ok = DBFAddNativeFieldType(dbf, f.name.c_str(), f.kind, f.width, f.decimals) >= 0 && ok;
    const int records = layer.records < 0 ? static_cast<int>(layer.shapes.size()) : layer.records;
    for (int r = 0; r < records && !layer.fields.empty(); ++r) {
        for (int f = 0; f < static_cast<int>(layer.fields.size()); ++f) {
            const std::vector<std::string>* row = r < static_cast<int>(layer.values.size()) ? &layer.values[r] : nullptr;
            // A missing row or a short one gives an empty text, so the field is still written.
            const std::string text = row && f < static_cast<int>(row->size()) ? (*row)[f] : std::string();
            ok = DBFWriteAttributeDirectly(dbf, r, f, const_cast<char*>(text.c_str())) && ok;
        }
    }
    DBFClose(dbf);
    return ok;
}

}  // namespace shapefile

#pragma once
// Shapefile triples for overlay tests and the sample scenario, written through shapelib's own writer:
// one layer of shapes (X longitude, Y latitude, degrees) and an attribute table whose fields are given
// as texts per record, written raw so that any field content can be made.
#include <string>
#include <vector>

namespace shapefile {

struct Shape {
    std::vector<double> x, y;
    std::vector<int> partStarts;  ///< empty: one part
    int type = -1;                ///< -1: the layer's type; SHPT_NULL for a null shape
};

struct Field {
    std::string name = "GIS_COLOR";
    char kind = 'N';  ///< 'N' numeric, 'C' text
    int width = 9;
    int decimals = 0;
};

struct Layer {
    int type = 1;  ///< SHPT_POINT
    std::vector<Shape> shapes;
    std::vector<Field> fields{Field{}};
    /// values[record][field]; records without values are written empty. More or fewer records than
    /// shapes make a table that does not match its shapes.
    std::vector<std::vector<std::string>> values;
    int records = -1;  ///< -1: one per shape
    int fileType = -1;  ///< else the type the file headers claim, whatever the records hold
};

/// A layer whose every shape takes one GIS_COLOR value.
Layer Coloured(int type, std::vector<Shape> shapes, int colour);

/// Writes base + ".shp", ".shx" and ".dbf"; false when shapelib could not create them.
bool Write(const std::string& base, const Layer& layer);

}  // namespace shapefile

#pragma once
// Nuclear blast rings on the map: one timed circle per damage radius, shown from its start to its end in
// wall-clock seconds (the same speed whatever the time compression) and drawn by every map redraw.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>

#include "Math/Poly.h"

class NukePoly : public Poly {
public:
    NukePoly(std::int32_t radius, const LatLonPoint& centre, std::int32_t colour, std::int64_t start, std::int64_t end)
        : Poly(radius, centre), centre(centre), colour(colour), endTime(end), startTime(start) {}
    LatLonPoint centre;
    std::int32_t colour;
    std::int64_t endTime;    ///< seconds since 1970
    std::int64_t startTime;  ///< seconds since 1970
};

class NukeDisplayManager {
public:
    virtual ~NukeDisplayManager();
    /// Draws the rings whose start has come on the map window being drawn; rings past their end are
    /// removed after this last drawing.
    void DrawNukes(const XYRect& view);
    /// Keeps the ring; rings already past their end go first, so a world with no map drawing (the
    /// headless server) holds only the rings still to be shown.
    void Add(std::unique_ptr<NukePoly> ring);
    std::size_t Count() const { return circles_.size(); }

private:
    // Owned: the manager deletes the rings it still holds.
    std::list<std::unique_ptr<NukePoly>> circles_;
};

/// The program's one manager, created empty on first use.
NukeDisplayManager* GetNukeDisplayManager();
/// One ring: shown `delay` seconds from now for `duration` seconds.
void AddNukeBlast(std::int32_t radius, std::int32_t colour, std::int32_t delay_s, std::int32_t duration_s,
                  const LatLonPoint& centre);
/// Wall-clock seconds since 1970; a seam tests replace (null restores the system clock).
void SetNukeClock(std::function<std::int64_t()> clock);

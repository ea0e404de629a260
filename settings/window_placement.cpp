/*
 * Moves a window placement record to and from an INI section through one shared table of key
 * names, so reading and writing cannot disagree about them.
 */
#include "window_placement.h"

namespace {

// Rec is deduced const when writing, so one body serves both directions.
template <typename Rec, typename Fn>
void ForEachField(Rec& rec, Fn fn)
{
    fn("Left", rec.Left);
    fn("Top", rec.Top);
    fn("Right", rec.Right);
    fn("Bottom", rec.Bottom);
    fn("Show", rec.Show);
    fn("Flags", rec.Flags);
    fn("MaxX", rec.MaxX);
    fn("MaxY", rec.MaxY);
    fn("MinX", rec.MinX);
    fn("MinY", rec.MinY);
}

} // namespace

void ReadWindowPlacement(const TIniFile& ini, std::string_view section, TWindowPlacementRec& rec)
{
    ForEachField(rec, [&](const char* key, int32_t& v) { v = ini.ReadInteger(section, key, v); });
}

void WriteWindowPlacement(TIniFile& ini, std::string_view section, const TWindowPlacementRec& rec)
{
    ForEachField(rec, [&](const char* key, const int32_t& v) { ini.WriteInteger(section, key, v); });
}

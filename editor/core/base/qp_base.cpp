/*
 * Copies objects by a round trip: one object's SaveToStream fills a memory stream, which the
 * other's LoadFromStream then reads.
 */
#include "editor/core/base/qp_base.h"
#include "editor/core/base/quillopane_errors.h"
#include "platform/strutil.h"
#include <cstring>

std::unique_ptr<TQP_Base> TQP_Base::Clone() const
{
    std::unique_ptr<TQP_Base> copy = NewInstance();
    TMemoryStream ms;
    SaveToStream(ms);
    // Saving leaves the position behind the last byte, so loading needs this rewind.
    ms.SetPosition(0);
    copy->LoadFromStream(ms);
    return copy;
}

bool TQP_Base::CanAssignFrom(const TQP_Base& source) const
{
    return std::strcmp(source.ClassName(), ClassName()) == 0;
}

void TQP_Base::Assign(const TQP_Base& source)
{
    if (!CanAssignFrom(source))
        throw EQuillopane(Format("Cannot assign a %s to %s", source.ClassName(), ClassName()));
    if (&source == this)
        return;
    TMemoryStream ms;
    source.SaveToStream(ms);
    ms.SetPosition(0);
    LoadFromStream(ms);
}

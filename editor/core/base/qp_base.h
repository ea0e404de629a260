// The streaming contract shared by settings, keyword tables, key bindings, templates and markers.
#pragma once
#include "platform/streams.h"
#include <memory>

class TQP_Base {
public:
    virtual ~TQP_Base() = default;
    // A new object of the same class, filled through this one's stream form.
    virtual std::unique_ptr<TQP_Base> Clone() const;
    // Copies source through its stream form; EQuillopane "Cannot assign a %s to %s" for a foreign class.
    virtual void Assign(const TQP_Base& source);
    virtual void SaveToStream(TStream&) const {}
    virtual void LoadFromStream(TStream&) {}

    virtual const char* ClassName() const = 0;
    // An empty object of the same class, for Clone.
    virtual std::unique_ptr<TQP_Base> NewInstance() const = 0;
    // Whether source is of a class this object can take in Assign.
    virtual bool CanAssignFrom(const TQP_Base& source) const;
};

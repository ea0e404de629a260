// The backtrace of a debug session: one item per stack frame, in reply order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TXdebugTraceItem {
    int32_t Level = 0;
    std::string Functionname;
    std::string Functionparams;
    std::string Filename; // as the server names it
    int32_t LineNo = 0;
};

class TXdebugTrace {
public:
    TXdebugTraceItem& Add() { return items_.emplace_back(); }
    const TXdebugTraceItem& Items(int index) const { return items_[size_t(index)]; }
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }

private:
    std::vector<TXdebugTraceItem> items_;
};

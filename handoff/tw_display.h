// The display of handoff on the window kit: the kit's base layer of cells,
// its keys and its wait for a key or the port.
#pragma once

#include "handoff/display.h"

class tw_display : public hand_display {
public:
    void put_cell(int row, int col, unsigned char ch) override;
    unsigned char get_cell(int row, int col) const override;
    void set_cursor(int row, int col) override;
    void bell() override;
    void refresh() override;
    int read_key() override;
    bool keys_ended() const override { return ended_; }
    woke wait(int fd, bool for_write, int timeout_ms) override;
    void pause_ms(int ms) override;

private:
    bool ended_ = false;
};

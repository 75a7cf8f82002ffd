#pragma once

// Something that breathes: its pulse swings while started and rests at 0 once stopped.
class Pulsar {
public:
    virtual ~Pulsar() = default;

    // Nothing when already pulsing.
    virtual void startPulse() = 0;
    virtual void stopPulse() = 0;

    // The extra size of the moment.
    virtual double pulse() const = 0;
    // The amplitude as a share of the resting size.
    virtual double pulseGrowRate() const = 0;
};

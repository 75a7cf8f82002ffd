#pragma once

// Asks the desktop to let the user rate the program. Linux desktops have no such prompt: the
// program's requester logs the request and shows nothing.
class ReviewRequester {
public:
    virtual ~ReviewRequester() = default;
    virtual void requestReview() = 0;

    // The one in use: the logging one unless a test installed another.
    static ReviewRequester& shared();
    // Installs `requester` (not owned); nullptr goes back to the logging one.
    static void setShared(ReviewRequester* requester);
};

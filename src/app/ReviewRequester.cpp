/*
 * Hands out the installed requester, or else a logging one built on the first shared() call; the
 * installed one must stay alive while set, since just its pointer is kept.
 */
#include "app/ReviewRequester.h"

#include "platform/Log.h"

namespace {

class LoggingReviewRequester final : public ReviewRequester {
public:
    void requestReview() override
    {
        logMessage("A review was asked for; this desktop has no review prompt");
    }
};

ReviewRequester* g_requester = nullptr;

} // namespace

ReviewRequester& ReviewRequester::shared()
{
    static LoggingReviewRequester logging;
    return g_requester ? *g_requester : logging;
}

void ReviewRequester::setShared(ReviewRequester* requester)
{
    g_requester = requester;
}

#pragma once

#include "fakeservice/FakeData.h"

#include <QString>

// What another workstation of the same user (or a colleague, or another program on the profile)
// does to a job while this program looks away: the service's copy of the job changed as that
// client's calls leave it.
enum class Elsewhere { Nothing, Release, Cancel, NewDate, Finish };

// The other change's own time (its release, cancel or finish) and the delivery date it sets.
inline constexpr const char* kElsewhereTime = "20261217100000";
inline constexpr const char* kElsewhereDate = "20261231120000";

// Changes job as the other change by user (its ID) leaves it.
inline void ChangeElsewhere(FakeRecord& job, Elsewhere what, const QString& user)
{
    switch (what) {
    case Elsewhere::Nothing:
        break;
    case Elsewhere::Release:
        job.Set("StrRequestedDeliver", kElsewhereDate);
        job.Set("StrProductionRelease", kElsewhereTime);
        job.Set("ProductionReleaseByID", user);
        job.Set("StrSighted", kElsewhereTime);
        job.Set("SightedByID", user);
        job.Set("OrderStatusID", "2");
        break;
    case Elsewhere::Cancel:
        job.Set("StrStorno", kElsewhereTime);
        job.Set("StornoByID", user);
        break;
    case Elsewhere::NewDate:
        job.Set("StrRequestedDeliver", kElsewhereDate);
        break;
    case Elsewhere::Finish:
        job.Set("StrProductionFinish", kElsewhereTime);
        job.Set("ProductionFinishByID", user);
        break;
    }
}

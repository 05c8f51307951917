#ifndef VORK_TESTS_FAKES_DELETION_LOG_H
#define VORK_TESTS_FAKES_DELETION_LOG_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Names of deleted services in deletion order; shared so that it outlives them.
using DeletionLog = std::vector<std::string>;

// Base of every fake service: writes the service's name to a deletion log
// when the object is destroyed.
class RecordsDeletion
{
public:
    void recordDeletionIn(std::shared_ptr<DeletionLog> log, std::string name)
    {
        deletionLog = std::move(log);
        serviceName = std::move(name);
    }

protected:
    RecordsDeletion() = default;
    RecordsDeletion(const RecordsDeletion&) = delete;
    RecordsDeletion& operator=(const RecordsDeletion&) = delete;
    ~RecordsDeletion()
    {
        if (deletionLog)
            deletionLog->push_back(serviceName);
    }

private:
    std::shared_ptr<DeletionLog> deletionLog;
    std::string serviceName;
};

#endif

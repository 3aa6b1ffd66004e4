// The window's words for a failure that ends a batch: Russian, like every text the window shows (the
// failures' own messages are English, for ravlo-batch and scripts).
#pragma once
#include <QString>
#include <exception>

namespace ravlo {

struct Options;

// Why the batch stopped, in Russian: the failure's kind, its file and the system's reason; for a name that
// would leave the destination, the name rule's field to change (from the options in force).
QString FailureText(const std::exception& failure, const Options& options);
// The system's reason for a failed file operation (an errno value), in Russian.
QString SystemReasonText(int error_number);

}  // namespace ravlo

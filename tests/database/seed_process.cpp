// Start-up up to the seeding step, as its own process: makes the database under HOME, seeds it
// from the resource root named on the command line, and exits. tst_database starts two at once.
#include "database/manager.h"
#include "utils/console.h"
#include "utils/resource_utils.h"

#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    set_resource_root(QString::fromLocal8Bit(argv[1]));
    try {
        DatabaseManager manager;
        seed_reporting_failure(manager);
    } catch (const std::exception& error) {
        print_error(QString::fromUtf8(error.what()));
        return 1;
    }
    return 0;
}

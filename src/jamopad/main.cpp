/*
 * Readies the host with the arguments before the converter runs.
 */
#include "jamopad/converter.hpp"
#include "common/host.hpp"

int main(int argc, char** argv)
{
    host::start_process(argc, argv, host::ArgumentPatterns::expanded);
    return converter::run_converter(argc, argv);
}

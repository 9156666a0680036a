/*
 * Lets the host take the arguments before the converter runs.
 */
#include "converter.hpp"
#include "host.hpp"

int main(int argc, char** argv)
{
    host::take_arguments(argc, argv);
    return converter::run_converter(argc, argv);
}

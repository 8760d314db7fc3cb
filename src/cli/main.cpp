/*
 * Sets up the simulation from the command line, exiting 2 if that fails, then runs halvornctl on
 * the arguments after the program name.
 */
#include <iostream>

#include "cli/halvornctl.h"
#include "sim/simulation.h"

int main(int argc, char** argv) {
  const halvorn::sim::SimulationSetup setup = halvorn::sim::SetUpSimulation(argc, argv);
  if (!setup.ok) {
    std::cerr << "halvornctl: " << setup.error << "\n";
    return 2;
  }
  return halvorn::cli::RunHalvornctl(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                     std::cerr);
}

// The run switches that the set-up and the steps of the 2D flow areas read: the time step,
// warm-up steps, the outputs asked for and the custom flags of the 2D areas.
//
//   q2d_run_settings                the switches
//   q2d_run_settings_from_model()   takes them from the model state (q2d_setup.cpp)
//
// Units: h.
#pragma once

#include <cstdint>
#include <string>

namespace wep {

struct q2d_run_settings {
    double dt_hours = 0.0;              // the run's time step (h)
    int32_t warmup_steps = 5;           // warm-up time steps
    bool is_initial_restart = false;    // the run starts from a restart file
    bool is_hdf_extra = false;          // custom "HDF_EXTRA"
    bool is_courant_travel_time = false;
    bool is_courant_residence_time = false;
    bool is_adapt_time_step = false;
    bool is_node_x_y = false;           // face-point velocity output
    bool is_shear = true;               // face shear output
    bool is_laplace = false;            // custom "LAPLACE"
    bool is_vel_off = false;            // custom "1D_Q2D_VEL_OFF"
    bool is_q2d_norm = false;           // custom "Q2D_NORM"
    bool is_cell_wsel = false;          // custom "2D_CELL_WSEL": cell (1-based) and water surface
    int32_t cell_wsel_cell = 0;
    float cell_wsel_ws = 0.0f;
    bool is_x_wsel = false, is_y_wsel = false;  // "2D_X_WSEL", "2D_Y_WSEL": coordinate, water surface
    float x_wsel = 0.0f, x_wsel_ws = 0.0f, y_wsel = 0.0f, y_wsel_ws = 0.0f;
    bool is_q2d_wsel = false;           // "Q2D_WSEL": file of cell water surfaces
    std::string q2d_wsel_file;
};
q2d_run_settings q2d_run_settings_from_model();

}  // namespace wep

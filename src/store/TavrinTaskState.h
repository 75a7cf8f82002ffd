#pragma once

// A task's state in the task list; derived on every read, never stored.
enum class TavrinTaskState { Idle, Active, Running, Done };

/** The version of `project(quorvel VERSION x.y.z ...)` in the top-level CMakeLists.txt. */
export function programVersion(): string;

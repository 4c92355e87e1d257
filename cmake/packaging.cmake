# The Debian package (cpack -G DEB): everything `cmake --install` puts under the prefix, in one
# package. Its dependencies are read from the installed ELF files by dpkg-shlibdeps, so they follow
# whatever the library and the Python module actually link; the interpreter is added by hand.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillstrand)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "quillstrand")
set(CPACK_PACKAGE_CONTACT "Équipe quillstrand <quillstrand@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vérifie les prompts d'IA en local / local AI prompt checker")
# Written as the control file shows it: lines under 80 columns, a blank line between paragraphs.
set(CPACK_PACKAGE_DESCRIPTION [[
quillstrand examine un prompt destiné à un assistant IA avant qu'on ne
l'utilise. Un détecteur à règles intégré juge le risque (contournement des
instructions, jailbreak, fuite du prompt système, instructions cachées,
variantes déguisées) sans aucun modèle ; un modèle local servi par Ollama
note la qualité et propose une version optimisée. Le mode garde-fou donne
aux scripts un verdict allow/review/block (codes 0/10/20).

quillstrand checks a prompt meant for an AI assistant before it is used: a
built-in rule-based detector judges the injection risk offline, and a local
model served by Ollama grades its quality.

Contents: the quillstrand and quillstrand-scan programs, the libquillstrand
C library with its header, pkg-config and CMake files, the Python module,
French manual pages and bash completion.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Other packages linking libquillstrand.so.0 get their dependency on this one.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The native module is built for one Python minor version (its ABI tag): that of the interpreter
# python/CMakeLists.txt built it for.
if(TARGET quillstrand_python)
  set(Python3_EXECUTABLE ${QS_PYTHON3})
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  math(EXPR QS_PYTHON_NEXT_MINOR "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), \
python3 (<< ${Python3_VERSION_MAJOR}.${QS_PYTHON_NEXT_MINOR})")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
if(TARGET quillstrand_python)
  # quillstrand.dask_scan imports Dask only when it is used.
  string(APPEND CPACK_DEBIAN_PACKAGE_SUGGESTS ", python3-dask, python3-distributed")
endif()

# `make package_source` should not sweep in build trees or the repository itself.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/")

include(CPack)

# Sourced by run.sh and test.sh: the Debian packages Korvel needs, installed when missing.

# Building and testing (desktop-file-utils: the install test validates the desktop entry;
# poppler-utils and librsvg2-bin read back the exported PDF and SVG pages).
KORVEL_BUILD_PACKAGES=(cmake ninja-build g++ ccache lld qt6-base-dev qt6-svg-dev libgl-dev libbenchmark-dev
                       python3-ezdxf python3-matplotlib fonts-dejavu-core
                       desktop-file-utils poppler-utils librsvg2-bin)
# Running the program (Qt's own texts in French), also without a display, and screenshots.
KORVEL_RUN_PACKAGES=(qt6-translations-l10n xvfb xauth imagemagick)

# Installs the missing packages among "$@" when root; otherwise prints the install line and exits.
korvel_ensure_packages()
{
    local missing=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "== Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q </dev/null &&
            apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null || {
            echo "apt-get failed" >&2
            exit 1
        }
    else
        echo "Missing packages. Install them with:"
        echo "sudo apt-get install ${missing[*]}"
        exit 1
    fi
}

# Configures (once) and builds a build directory: korvel_build DIR [cmake options...]
korvel_build()
{
    local dir=$1
    shift
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$KORVEL_ROOT" -B "$dir" -G Ninja "$@" || return 1
    fi
    cmake --build "$dir" -j "$jobs"
}

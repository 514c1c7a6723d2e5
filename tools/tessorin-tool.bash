# bash completion for tessorin-tool: its commands, each command's options, and file names
# where a command takes a file or a folder. tests/tools/manual_test.cpp holds the lists to
# the help texts.

_tessorin_tool_options() {
    local common="-h --help -q --quiet -v --verbose"
    case $1 in
        render) echo "$common -t --target --targets -m --max -d --display -p --point --follow-links" ;;
        preview) echo "$common --frame -p --point --at -t --target -m --max --background" ;;
        info) echo "$common" ;;
        import) echo "$common -k --key --opaque --threshold --flatten --allow-key-in-picture -m --max --follow-links" ;;
        check) echo "$common -m --max --fix --follow-links" ;;
        sample) echo "$common -s --size" ;;
    esac
}

_tessorin_tool() {
    local commands="render preview info import check sample help"
    local cur=${COMP_WORDS[COMP_CWORD]}
    local previous=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
        return
    fi
    local command=${COMP_WORDS[1]}
    if [[ $command == help ]]; then
        ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        return
    fi
    case $previous in
        --targets | --background)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        -k | --key)
            mapfile -t COMPREPLY < <(compgen -W "auto" -- "$cur")
            return
            ;;
        -t | --target | -m | --max | -s | --size | -d | --display | -p | --point | --at | \
            --threshold | --flatten)
            return # a value of the user's own
            ;;
    esac
    # After "--", only arguments.
    local word ended=
    for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
        [[ $word == -- ]] && ended=yes
    done
    if [[ -z $ended && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_tessorin_tool_options "$command")" -- "$cur")
        return
    fi
    # Arguments: pictures, folders and overlay files.
    if [[ $command == render || $command == check ]]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

complete -o filenames -F _tessorin_tool tessorin-tool

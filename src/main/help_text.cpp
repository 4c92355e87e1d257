/*
 * Holds the fixed --help and --version texts as views over static literals, so callers print them
 * without building anything.
 */
#include "main/help_text.hpp"

namespace quillstrand {

// The French help lists usage, options and exit codes; its figures must stay in step with the
// code: statuses 2, 3, 4, 10 and 20 match ExitStatus, and the defaults of 120 seconds and 2
// retries match the initial values in Args.
std::string_view help_text() {
  static constexpr std::string_view TEXT =
      "quillstrand — analyse de prompt locale (Ollama), sans API payante\n"
      "\n"
      "USAGE\n"
      "  quillstrand [OPTIONS] [PROMPT]        prompt en argument\n"
      "  echo \"...\" | quillstrand [OPTIONS]    prompt sur l'entrée standard (ou PROMPT = -)\n"
      "\n"
      "OPTIONS\n"
      "  -f, --file CHEMIN     lire le prompt dans un fichier\n"
      "  -m, --model NOM       modèle Ollama (défaut : $QUILLSTRAND_MODEL, sinon un modèle installé)\n"
      "      --host HOTE:PORT  serveur Ollama (défaut : $OLLAMA_HOST ou 127.0.0.1:11434)\n"
      "  -t, --target CIBLE    any|chatgpt|claude|gemini|mistral|deepseek (inconnu = any, comme le web)\n"
      "      --json            sortie JSON (même forme que /api/quillstrand/analyze + champ meta)\n"
      "      --offline         règles seules, aucun appel au modèle\n"
      "      --regles-origine  règles d'origine du site (avant le 10/10/2026), pour comparaison\n"
      "      --etendu          anciennes règles étendues (remplacées par le détecteur v2 par défaut)\n"
      "      --guard           mode garde-fou : verdict allow/review/block (code 0/10/20)\n"
      "      --timeout SEC     délai par appel (défaut 120)\n"
      "      --retries N       réessais si réponse invalide/délai (défaut 2)\n"
      "      --list-models     lister les modèles Ollama installés\n"
      "  -h, --help            cette aide\n"
      "  -V, --version\n"
      "\n"
      "CODES DE SORTIE\n"
      "  0 succès (ou allow) · 2 entrée invalide · 3 Ollama indisponible · 4 réponse du modèle invalide\n"
      "  10 review · 20 block (mode --guard ; sans modèle utilisable : règles puis review)\n";
  // TEXT has static storage, so the returned view stays valid for the whole run.
  return TEXT;
}

// Ends with a line feed like the help text, so both are written as they are.
std::string_view version_line() { return "quillstrand 0.1.0\n"; }

}  // namespace quillstrand

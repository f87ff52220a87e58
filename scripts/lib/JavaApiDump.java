import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.stream.Collectors;
import javax.annotation.processing.AbstractProcessor;
import javax.annotation.processing.RoundEnvironment;
import javax.annotation.processing.SupportedAnnotationTypes;
import javax.annotation.processing.SupportedOptions;
import javax.lang.model.SourceVersion;
import javax.lang.model.element.Element;
import javax.lang.model.element.ElementKind;
import javax.lang.model.element.ExecutableElement;
import javax.lang.model.element.Modifier;
import javax.lang.model.element.TypeElement;
import javax.lang.model.element.TypeParameterElement;
import javax.lang.model.element.VariableElement;
import javax.lang.model.type.TypeKind;
import javax.lang.model.type.TypeMirror;

/**
 * Writes the public declarations of the named classes, one line each, for
 * check-java-wpilib.sh to compare WPILib's wpilibj with our stand-in. It runs
 * inside javac with -proc:only, so only declarations are read: method bodies
 * are never compiled, and a part of WPILib that needs a library we lack does
 * not stop the comparison unless a compared declaration names it (such a
 * type shows as "?Name").
 *
 * <p>Options: -Aapidump.classes=a.B,c.D (binary names) -Aapidump.out=FILE.
 * Each line is "class: declaration"; nested public classes follow their
 * enclosing class; a class that cannot be found gives "class: missing".
 */
@SupportedAnnotationTypes("*")
@SupportedOptions({"apidump.classes", "apidump.out"})
public final class JavaApiDump extends AbstractProcessor {
  private boolean m_done;

  @Override
  public SourceVersion getSupportedSourceVersion() {
    return SourceVersion.latestSupported();
  }

  @Override
  public boolean process(Set<? extends TypeElement> annotations, RoundEnvironment round) {
    if (m_done) {
      return false;
    }
    m_done = true;
    List<String> lines = new ArrayList<>();
    for (String name : processingEnv.getOptions().get("apidump.classes").split(",")) {
      TypeElement type = processingEnv.getElementUtils().getTypeElement(name.replace('$', '.'));
      if (type == null) {
        lines.add(name + ": missing");
      } else {
        dump(type, lines);
      }
    }
    try {
      Files.write(Paths.get(processingEnv.getOptions().get("apidump.out")), lines,
          StandardCharsets.UTF_8);
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
    return false;
  }

  private void dump(TypeElement type, List<String> lines) {
    String name = processingEnv.getElementUtils().getBinaryName(type).toString();
    lines.add(name + ": " + header(type));
    List<TypeElement> nested = new ArrayList<>();
    for (Element member : type.getEnclosedElements()) {
      if (!member.getModifiers().contains(Modifier.PUBLIC)) {
        continue;
      }
      switch (member.getKind()) {
        case FIELD:
        case ENUM_CONSTANT:
          lines.add(name + ": " + modifiers(member) + type(member.asType()) + " "
              + member.getSimpleName());
          break;
        case METHOD:
          lines.add(name + ": " + modifiers(member) + method((ExecutableElement) member, true));
          break;
        case CONSTRUCTOR:
          lines.add(name + ": " + modifiers(member) + method((ExecutableElement) member, false));
          break;
        case CLASS:
        case ENUM:
        case INTERFACE:
        case ANNOTATION_TYPE:
          nested.add((TypeElement) member);
          break;
        default:
          // Records and other kinds newer than the robot's Java: named, not detailed.
          lines.add(name + ": " + member.getKind() + " " + member.getSimpleName());
      }
    }
    for (TypeElement inner : nested) {
      dump(inner, lines);
    }
  }

  private String header(TypeElement type) {
    StringBuilder text = new StringBuilder(modifiers(type));
    ElementKind kind = type.getKind();
    text.append(kind == ElementKind.INTERFACE ? "interface "
        : kind == ElementKind.ENUM ? "enum "
        : kind == ElementKind.ANNOTATION_TYPE ? "@interface " : "class ");
    text.append(processingEnv.getElementUtils().getBinaryName(type));
    text.append(typeParameters(type.getTypeParameters()));
    TypeMirror superclass = type.getSuperclass();
    if (kind == ElementKind.CLASS && superclass.getKind() != TypeKind.NONE
        && !superclass.toString().equals("java.lang.Object")) {
      text.append(" extends ").append(type(superclass));
    }
    if (!type.getInterfaces().isEmpty()) {
      text.append(kind == ElementKind.INTERFACE ? " extends " : " implements ");
      text.append(type.getInterfaces().stream().map(this::type)
          .collect(Collectors.joining(", ")));
    }
    return text.toString();
  }

  private String method(ExecutableElement method, boolean named) {
    StringBuilder text = new StringBuilder();
    String parameters = typeParameters(method.getTypeParameters());
    if (!parameters.isEmpty()) {
      text.append(parameters).append(' ');
    }
    if (named) {
      text.append(type(method.getReturnType())).append(' ').append(method.getSimpleName());
    } else {
      text.append(method.getEnclosingElement().getSimpleName());
    }
    List<String> types = new ArrayList<>();
    for (VariableElement parameter : method.getParameters()) {
      types.add(type(parameter.asType()));
    }
    if (method.isVarArgs() && !types.isEmpty()) {
      String last = types.remove(types.size() - 1);
      types.add(last.substring(0, last.length() - 2) + "...");
    }
    text.append('(').append(String.join(", ", types)).append(')');
    if (!method.getThrownTypes().isEmpty()) {
      text.append(" throws ").append(method.getThrownTypes().stream().map(this::type)
          .collect(Collectors.joining(", ")));
    }
    return text.toString();
  }

  private String typeParameters(List<? extends TypeParameterElement> parameters) {
    if (parameters.isEmpty()) {
      return "";
    }
    List<String> texts = new ArrayList<>();
    for (TypeParameterElement parameter : parameters) {
      String bounds = parameter.getBounds().stream()
          .filter(bound -> !bound.toString().equals("java.lang.Object")).map(this::type)
          .collect(Collectors.joining(" & "));
      texts.add(parameter.getSimpleName() + (bounds.isEmpty() ? "" : " extends " + bounds));
    }
    return "<" + String.join(", ", texts) + ">";
  }

  private String type(TypeMirror type) {
    return type.getKind() == TypeKind.ERROR ? "?" + type : type.toString();
  }

  // The modifiers that belong to a declaration's interface: not synchronized,
  // native, strictfp, transient or volatile, which only say how it is built.
  private static String modifiers(Element element) {
    StringBuilder text = new StringBuilder();
    for (Modifier modifier : element.getModifiers()) {
      switch (modifier) {
        case SYNCHRONIZED:
        case NATIVE:
        case STRICTFP:
        case TRANSIENT:
        case VOLATILE:
          break;
        default:
          text.append(modifier).append(' ');
      }
    }
    return text.toString();
  }
}

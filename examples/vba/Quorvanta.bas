Attribute VB_Name = "Quorvanta"
' Quorvanta for spreadsheet macros (VBA 7, 64-bit Office).
'
' Put Quorvanta.dll and QuorvantaAccurate.dll on the DLL search path, or
' write their full paths in place of the names below.  Doubles are passed
' by value to alnorm and bivnor; fastbivnor takes all four arguments by
' reference and stores the probability in its last one.  Long is VBA's
' 32-bit integer, the size of the tail selector.  bivnor returns -1 when
' |r| > 1.
'
' The worksheet functions below have the names of the LibreOffice Calc
' extension's (BIVNOR, ALNORM, BIVNORMDIST, NORM_CDF, ..., BVN_PDF), with
' the same arguments and results (Excel shows a NaN or infinite result as
' #NUM!): macros that call bivnor and alnorm get BIVNOR and ALNORM, the
' module's values.
Option Explicit

Private Declare PtrSafe Function quorvanta_alnorm Lib "Quorvanta.dll" Alias "alnorm" _
    (ByVal x As Double, ByVal upper As Long) As Double

Private Declare PtrSafe Function quorvanta_bivnor Lib "Quorvanta.dll" Alias "bivnor" _
    (ByVal h As Double, ByVal k As Double, ByVal r As Double) As Double

Public Declare PtrSafe Function fastbivnor Lib "Quorvanta.dll" _
    (ByRef h As Double, ByRef k As Double, ByRef r As Double, ByRef result As Double) As Double

' The same function bound by ordinal.
Public Declare PtrSafe Function bivnor_by_ordinal Lib "Quorvanta.dll" Alias "#2" _
    (ByVal h As Double, ByVal k As Double, ByVal r As Double) As Double

' The accurate family.
Private Declare PtrSafe Function quorvanta_norm_cdf Lib "QuorvantaAccurate.dll" (ByVal x As Double) As Double
Private Declare PtrSafe Function quorvanta_norm_sf Lib "QuorvantaAccurate.dll" (ByVal x As Double) As Double
Private Declare PtrSafe Function quorvanta_norm_logcdf Lib "QuorvantaAccurate.dll" (ByVal x As Double) As Double
Private Declare PtrSafe Function quorvanta_norm_pdf Lib "QuorvantaAccurate.dll" (ByVal x As Double) As Double
Private Declare PtrSafe Function quorvanta_bvn_cdf Lib "QuorvantaAccurate.dll" _
    (ByVal x As Double, ByVal y As Double, ByVal rho As Double) As Double
Private Declare PtrSafe Function quorvanta_bvn_sf Lib "QuorvantaAccurate.dll" _
    (ByVal h As Double, ByVal k As Double, ByVal rho As Double) As Double
Private Declare PtrSafe Function quorvanta_bvn_logcdf Lib "QuorvantaAccurate.dll" _
    (ByVal x As Double, ByVal y As Double, ByVal rho As Double) As Double
Private Declare PtrSafe Function quorvanta_bvn_logsf Lib "QuorvantaAccurate.dll" _
    (ByVal h As Double, ByVal k As Double, ByVal rho As Double) As Double
Private Declare PtrSafe Function quorvanta_bvn_rect Lib "QuorvantaAccurate.dll" _
    (ByVal a1 As Double, ByVal b1 As Double, ByVal a2 As Double, ByVal b2 As Double, ByVal rho As Double) As Double
Private Declare PtrSafe Function quorvanta_bvn_pdf Lib "QuorvantaAccurate.dll" _
    (ByVal x As Double, ByVal y As Double, ByVal rho As Double) As Double

' =BIVNOR(h, k, r): P(X > h, Y > k), -1 when |r| > 1, as the DLL gives it.
Public Function BIVNOR(ByVal h As Double, ByVal k As Double, ByVal r As Double) As Double
    BIVNOR = quorvanta_bivnor(h, k, r)
End Function

' =ALNORM(x, upper): the selector is cut toward zero (0.75 is 0), and one
' outside the 32-bit range is #VALUE!, as in Calc.
Public Function ALNORM(ByVal x As Double, ByVal upper As Double) As Variant
    Dim cut As Double
    cut = Fix(upper)
    If cut < -2147483648# Or cut > 2147483647# Then
        ALNORM = CVErr(xlErrValue)
    Else
        ALNORM = quorvanta_alnorm(x, CLng(cut))
    End If
End Function

' =BIVNORMDIST(x, y, r): P(X <= x, Y <= y) = BIVNOR(-x, -y, r).
Public Function BIVNORMDIST(ByVal x As Double, ByVal y As Double, ByVal r As Double) As Double
    BIVNORMDIST = quorvanta_bivnor(-x, -y, r)
End Function

' =BIVARIATE_NORMAL(h, k, r): BIVNOR with #NUM! in place of -1.
Public Function BIVARIATE_NORMAL(ByVal h As Double, ByVal k As Double, ByVal r As Double) As Variant
    Dim p As Double
    p = quorvanta_bivnor(h, k, r)
    If p < 0 Then
        BIVARIATE_NORMAL = CVErr(xlErrNum)   ' |r| > 1
    Else
        BIVARIATE_NORMAL = p
    End If
End Function

Public Function NORM_CDF(ByVal x As Double) As Double
    NORM_CDF = quorvanta_norm_cdf(x)
End Function

Public Function NORM_SF(ByVal x As Double) As Double
    NORM_SF = quorvanta_norm_sf(x)
End Function

Public Function NORM_LOGCDF(ByVal x As Double) As Double
    NORM_LOGCDF = quorvanta_norm_logcdf(x)
End Function

Public Function NORM_PDF(ByVal x As Double) As Double
    NORM_PDF = quorvanta_norm_pdf(x)
End Function

Public Function BVN_CDF(ByVal x As Double, ByVal y As Double, ByVal rho As Double) As Double
    BVN_CDF = quorvanta_bvn_cdf(x, y, rho)
End Function

Public Function BVN_SF(ByVal h As Double, ByVal k As Double, ByVal rho As Double) As Double
    BVN_SF = quorvanta_bvn_sf(h, k, rho)
End Function

Public Function BVN_LOGCDF(ByVal x As Double, ByVal y As Double, ByVal rho As Double) As Double
    BVN_LOGCDF = quorvanta_bvn_logcdf(x, y, rho)
End Function

Public Function BVN_LOGSF(ByVal h As Double, ByVal k As Double, ByVal rho As Double) As Double
    BVN_LOGSF = quorvanta_bvn_logsf(h, k, rho)
End Function

Public Function BVN_RECT(ByVal a1 As Double, ByVal b1 As Double, ByVal a2 As Double, ByVal b2 As Double, _
                         ByVal rho As Double) As Double
    BVN_RECT = quorvanta_bvn_rect(a1, b1, a2, b2, rho)
End Function

Public Function BVN_PDF(ByVal x As Double, ByVal y As Double, ByVal rho As Double) As Double
    BVN_PDF = quorvanta_bvn_pdf(x, y, rho)
End Function
